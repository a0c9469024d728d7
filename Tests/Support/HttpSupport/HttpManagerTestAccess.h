#pragma once

#include <Utils/HttpManager.h>
#include <Utils/HttpTaskTable.h>

#include <QtGlobal>

// What tests count inside an HTTP client that its callers cannot see: the requests with a task
// id that are still running, so that a test can tell that none is left behind.
struct HttpManagerTestAccess
{
    static qsizetype runningTaskCount(const HttpManager &manager) { return manager.tasks_->size(); }
};
