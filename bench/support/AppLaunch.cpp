/*
 * Starts a program in a throwaway home, follows its memory through /proc and collects its exit
 * status. launchRoot() makes the folders, launchEnvironment() points the variables at them, and
 * spawnWithOutput() hands back the process id and the read end of a pipe, both of which then
 * belong to the caller. While the program runs, residentSizeOf() supplies the figures that a
 * caller collects with their times for residentSizeHeldStill(); waitForExit() reaps it. Apart from
 * that, runsInside() and restartInside() replace the current process with a copy of itself run
 * through wrapper scripts.
 */
#include "AppLaunch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace jg::bench {

std::optional<std::pair<double, double>> residentSizeOf(pid_t pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) {
        return std::nullopt;
    }
    // Stays at -1 until its line is found. A process that has ended but was not waited for still
    // has a status file, without these lines, and so gives nothing as well.
    double rss = -1;
    double hwm = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        // Both patterns are tried on each line. sscanf stores a value only after the literal text
        // before it has matched, so other lines leave the figures alone.
        std::sscanf(line, "VmRSS: %lf kB", &rss);
        std::sscanf(line, "VmHWM: %lf kB", &hwm);
    }
    std::fclose(status);
    if (rss < 0 || hwm < 0) {
        return std::nullopt;
    }
    return std::pair{rss, hwm};
}

QString launchRoot(const QString& prefix)
{
    // mkdtemp() writes the name it chose over the XXXXXX in this buffer, which must therefore be
    // writable and is read back below.
    QByteArray pattern = (QDir::tempPath() + u'/' + prefix + QStringLiteral(".XXXXXX")).toLocal8Bit();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const QString root = QString::fromLocal8Bit(pattern);
    for (const char* folder : {"/home/.config", "/home/.local/share", "/runtime"}) {
        QDir().mkpath(root + QString::fromLatin1(folder));
    }
    ::chmod(qPrintable(root + QStringLiteral("/runtime")), 0700);
    return root;
}

std::vector<std::string> launchEnvironment(const QString& root, const std::string& platform,
                                           const std::string& tunables)
{
    // The equals sign belongs to each name, so "HOME=" does not also drop a variable such as
    // HOMEPAGE. Inherited values are removed rather than added to, since a lookup usually finds
    // the first of two. GLIBC_TUNABLES goes even when `tunables` is empty, so this process's own
    // setting does not reach the child.
    static const char* replaced[] = {
        "HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
        "XDG_CACHE_HOME=", "QT_QPA_PLATFORM=", "GLIBC_TUNABLES="};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::none_of(std::begin(replaced), std::end(replaced), [&](const char* name) {
                return std::strncmp(*variable, name, std::strlen(name)) == 0;
            })) {
            environment.emplace_back(*variable);
        }
    }
    const std::string home = (root + QStringLiteral("/home")).toStdString();
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    environment.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    environment.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    environment.push_back("XDG_RUNTIME_DIR=" + (root + QStringLiteral("/runtime")).toStdString());
    environment.push_back("QT_QPA_PLATFORM=" + platform);
    if (!tunables.empty()) {
        environment.push_back("GLIBC_TUNABLES=" + tunables);
    }
    return environment;
}

Spawned spawnWithOutput(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    // argv and envp point into the strings of the two by-value parameters, which must stay
    // unchanged until posix_spawn() has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    int output[2];
    // Both ends close by themselves when the child's program starts. The copies made by dup2 do
    // not inherit that flag, so the child keeps the pipe only as its standard output and error.
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw std::string("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    Spawned spawned;
    // posix_spawn() does not search PATH, so the first argument must be a path. It returns the
    // error number instead of setting errno.
    const int spawnError = posix_spawn(&spawned.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawnError != 0) {
        ::close(output[0]);
        throw std::string("cannot start ") + argv[0] + ": " + std::strerror(spawnError);
    }
    spawned.output = output[0];
    return spawned;
}

bool residentSizeHeldStill(
    const std::vector<std::pair<std::chrono::steady_clock::time_point, double>>& samples,
    std::chrono::steady_clock::time_point now)
{
    if (samples.size() < 6) {
        return false;
    }
    // Walks back from the newest sample and needs each one it meets to be close to it, up to and
    // including the first that is at least 500 ms old. The tolerance is half a percent but no less
    // than 256 kB: 500 kB at 100,000 kB, and 256 kB at 20,000 kB, where half a percent would be
    // only 100. Samples that do not reach back far enough give false.
    const double last = samples.back().second;
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        if (std::abs(it->second - last) > std::max(256.0, last * 0.005)) {
            return false;
        }
        if (now - it->first >= std::chrono::milliseconds(500)) {
            return true;
        }
    }
    return false;
}

std::vector<int> entryCountsFrom(const char* list)
{
    std::vector<int> counts;
    for (const QString& count : QString::fromLatin1(list).split(u',', Qt::SkipEmptyParts)) {
        // toInt() gives 0 for text that is not a number, so "10000,x,-5,50000" yields 10000 and
        // 50000, in the order written.
        if (const int value = count.toInt(); value > 0) {
            counts.push_back(value);
        }
    }
    return counts;
}

void restartInside(std::vector<const char*> wrappers, int argc, char** argv)
{
    char self[4096];
    // argv[0] may be relative or a bare name, so the kernel's link supplies the full path.
    // readlink() adds no terminator, and one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("readlink");
        return;
    }
    self[length] = '\0';
    // The new command line is the wrappers, then this program, then its arguments from the second
    // on. execv() runs the first item without searching PATH.
    std::vector<char*> again;
    for (const char* wrapper : wrappers) {
        again.push_back(const_cast<char*>(wrapper));
    }
    again.push_back(self);
    for (int n = 1; n < argc; ++n) {
        again.push_back(argv[n]);
    }
    again.push_back(nullptr);
    execv(again[0], again.data());
    std::perror(again[0]);
}

bool runsInside(const char* program, const char* ready, const char* unavailable,
                std::vector<const char*> wrappers, int argc, char** argv)
{
    if (qEnvironmentVariable(ready) == QStringLiteral("1")) {
        return true;
    }
    // Checked before restarting: a wrapper that could not set up its instance but still ran the
    // program would otherwise be started again without end.
    if (qEnvironmentVariableIsSet(unavailable)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(qEnvironmentVariable(unavailable)));
        return false;
    }
    restartInside(std::move(wrappers), argc, argv);
    return false;
}

std::optional<int> waitForExit(pid_t pid, int output, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (true) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The raw status from waitpid(), to be read with WIFEXITED and its companions. The
            // exit is looked for before the deadline, so a process that has just ended is reported
            // even when the time is up.
            return status;
        }
        if (Clock::now() > until) {
            return std::nullopt;
        }
        char buffer[4096];
        while (::read(output, buffer, sizeof buffer) > 0) {
        }
        usleep(10'000);
    }
}

} // namespace jg::bench
