#pragma once

#include <QString>

// The user's account as the password database knows it.
struct UserAccount
{
    QString userName;
    // Empty when the database has no entry for the user, or names none.
    QString homeDirectory;
    QString loginShell;

    // The account of the process's user. Without a database entry, the name comes from USER
    // (else LOGNAME) and the home and shell stay empty.
    static UserAccount current();

    // The account's home directory, else "/home/" + the user name.
    QString home() const;
};
