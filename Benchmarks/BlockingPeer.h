/*
 * Starts a program with its standard input and output on two pipes and exchanges bytes with it
 * without an event loop. Messages go out through write and come back through readMessage, which
 * keeps surplus bytes in a buffer for its next call; echoThrough instead moves a raw block both
 * ways at once and bypasses that buffer, so earlier answers must be read to their end first.
 * Failed calls throw, except that interrupted ones are retried. The destructor closes the pipes
 * and then waits for the child.
 */
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process on two pipes, written and read with blocking calls.
class BlockingPeer
{
public:
    BlockingPeer(const char *program, char **environment)
    {
        int toPeer[2];
        int fromPeer[2];
        // Close-on-exec keeps these ends out of other children, where a stray copy of the write
        // end would hide end of file from this peer; the copies dup2 makes stay open.
        if (pipe2(toPeer, O_CLOEXEC) != 0 || pipe2(fromPeer, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
        for (int descriptor : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]})
            posix_spawn_file_actions_addclose(&actions, descriptor);
        std::string path = program;
        char *arguments[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, arguments, environment) != 0)
            throw std::runtime_error("cannot start " + path);
        posix_spawn_file_actions_destroy(&actions);
        // With the child's write end still open here, read would block instead of reporting end of
        // file once the child is gone.
        close(toPeer[0]);
        close(fromPeer[1]);
        input_ = toPeer[1];
        output_ = fromPeer[0];
    }
    BlockingPeer(const BlockingPeer &) = delete;
    BlockingPeer &operator=(const BlockingPeer &) = delete;
    ~BlockingPeer()
    {
        // Closing its input lets a child that reads to end of file exit; waitpid blocks until it
        // does.
        close(input_);
        close(output_);
        waitpid(pid_, nullptr, 0);
    }

    void write(const QByteArray &bytes) const
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(input_, bytes.constData() + done, size_t(bytes.size() - done));
            if (written < 0 && errno != EINTR)
                throw std::runtime_error("write failed");
            // A pipe may take only part of the bytes, and an interrupted call returns -1, which
            // counts as no progress.
            done += std::max<ssize_t>(written, 0);
        }
    }

    // Reads one framed message (its header has the one Content-Length line).
    void readMessage()
    {
        for (;;) {
            const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                // The number starts after the 16 characters of "Content-Length: ". For
                // "Content-Length: 130", headerEnd is 19 and the whole message takes 19 + 4 + 130
                // = 153 bytes.
                const qsizetype length = buffer_.mid(16, headerEnd - 16).toLongLong();
                if (buffer_.size() >= headerEnd + 4 + length) {
                    buffer_.remove(0, headerEnd + 4 + length);
                    return;
                }
            }
            char chunk[64 * 1024];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got == 0 || (got < 0 && errno != EINTR))
                throw std::runtime_error("read failed");
            buffer_.append(chunk, std::max<ssize_t>(got, 0));
        }
    }

    // Writes the bytes and reads back as many, both as fast as the pipes take them: a message
    // larger than the pipes would otherwise leave both sides blocked in their writes.
    void echoThrough(const QByteArray &bytes)
    {
        const int flags = fcntl(input_, F_GETFL);
        fcntl(input_, F_SETFL, flags | O_NONBLOCK);
        qsizetype written = 0;
        qsizetype read = 0;
        char chunk[256 * 1024];
        while (read < bytes.size()) {
            pollfd descriptors[2] = {{output_, POLLIN, 0}, {input_, short(written < bytes.size() ? POLLOUT : 0), 0}};
            // Once all is written, only the output is polled.
            if (::poll(descriptors, written < bytes.size() ? 2 : 1, -1) < 0 && errno != EINTR)
                throw std::runtime_error("poll failed");
            if (written < bytes.size() && (descriptors[1].revents & POLLOUT)) {
                const ssize_t done = ::write(input_, bytes.constData() + written, size_t(bytes.size() - written));
                if (done < 0 && errno != EINTR && errno != EAGAIN)
                    throw std::runtime_error("write failed");
                written += std::max<ssize_t>(done, 0);
            }
            if (descriptors[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t got = ::read(output_, chunk, sizeof chunk);
                if (got == 0 || (got < 0 && errno != EINTR))
                    throw std::runtime_error("read failed");
                read += std::max<ssize_t>(got, 0);
            }
        }
        // write needs the blocking mode back, since it throws on EAGAIN.
        fcntl(input_, F_SETFL, flags);
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    QByteArray buffer_;
};
