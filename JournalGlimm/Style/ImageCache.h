#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <QCache>
#include <QImage>

namespace jg {

// Images that are costly to make and cheap to draw (blurred shadows, whole
// cards), kept by a key up to a budget of bytes; the least recently used go
// first. Safe to use from any thread. `Key` needs == and a qHash.
template <class Key> class ImageCache {
public:
    explicit ImageCache(qsizetype budgetBytes) : m_images(budgetBytes) {}

    // The image kept for `key`, made with `make()` when there is none. Made
    // outside the lock: two threads asking for the same new image at once
    // both make it, which is harmless.
    template <class Make> QImage image(const Key& key, Make&& make)
    {
        {
            std::lock_guard lock(m_mutex);
            if (const QImage* found = m_images.object(key)) {
                return *found;
            }
        }
        QImage made = make();
        m_made.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(m_mutex);
        m_images.insert(key, new QImage(made), qsizetype(made.sizeInBytes()));
        return made;
    }

    // How many images were made so far (the misses).
    std::uint64_t madeCount() const { return m_made.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    QCache<Key, QImage> m_images;
    std::atomic<std::uint64_t> m_made{0};
};

} // namespace jg
