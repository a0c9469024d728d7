/*
 * Looks up the process's real user in the password database and falls back to the environment for
 * the name alone.
 */
#include "UserAccount.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

UserAccount UserAccount::current()
{
    // sysconf gives -1 when it knows no limit, hence the 16384 bytes below.
    const long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(bufferSize > 0 ? bufferSize : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry also yields 0, but with found null; the entry's strings point into
    // buffer, so they are decoded into copies here.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return {QFile::decodeName(found->pw_name), QFile::decodeName(found->pw_dir), QFile::decodeName(found->pw_shell)};
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return {name, {}, {}};
}

QString UserAccount::home() const
{
    return homeDirectory.isEmpty() ? QStringLiteral("/home/") + userName : homeDirectory;
}
