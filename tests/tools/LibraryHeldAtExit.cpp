// Holds a library's store in a static until the process exits normally:
//
//   LibraryHeldAtExit <library folder>
//
// The static holder exists, empty, before anything of the library lock has
// been made, and the store is put into it from main: whatever the lock keeps
// in statics of its own is made after the holder and so, at exit, destroyed
// before it. The store then lets go of its lock in the middle of the exit.
// This program scribbles over all memory freed with delete, so that a read of
// something already destroyed fails at once rather than by chance. A check
// made before the holder, and so run after it, tries to lock the folder from
// a new open file and prints "released" (exit status 0) or "still locked"
// (exit status 3).
#include "JournalCore/Library/EntryStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <new>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <unistd.h>

// Under AddressSanitizer freed memory is already poisoned and checked, and
// its own operators must stay paired with its allocation.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

void scribbleAndFree(void* memory) noexcept
{
    if (memory) {
        std::memset(memory, 0xA5, ::malloc_usable_size(memory));
        std::free(memory);
    }
}

} // namespace

void operator delete(void* memory) noexcept
{
    scribbleAndFree(memory);
}

void operator delete[](void* memory) noexcept
{
    scribbleAndFree(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    scribbleAndFree(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    scribbleAndFree(memory);
}
#endif

namespace {

// Checks, after every later static is gone, that the folder's lock was let go.
class ReleaseCheck {
public:
    ~ReleaseCheck()
    {
        if (m_folder.isEmpty()) {
            return;
        }
        const int fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool released = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        std::printf(released ? "released\n" : "still locked\n");
        std::fflush(stdout);
        if (!released) {
            ::_exit(3);
        }
    }

    QByteArray m_folder;
};

ReleaseCheck releaseCheck;
std::unique_ptr<jg::EntryStore> heldStore;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LibraryHeldAtExit <library folder>\n");
        return 2;
    }
    heldStore = std::make_unique<jg::EntryStore>(QFile::decodeName(argv[1]));
    releaseCheck.m_folder = QFile::encodeName(heldStore->rootURL());
    return 0;
}
