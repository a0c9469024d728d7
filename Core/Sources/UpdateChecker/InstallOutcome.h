#pragma once

// How an installation ended, as its owner needs to know it.
enum class InstallOutcome {
    // The new bundle is in place and its host was seen running: it took its bus name.
    installed,
    // Refused or failed before the host quit: nothing changed. A host that quits after the wait
    // is started again.
    notInstalled,
    // Failed after the host had quit: the installed bundle was put back and started again.
    rolledBack,
    // Failed after the host had quit, and the installed bundle could not be put back in its
    // place or not started again; the log says where it is.
    rollbackFailed,
};
