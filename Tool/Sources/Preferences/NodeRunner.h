#pragma once

#include "RawRepresentable.h"

// How a Node program is started.
enum class NodeRunner { env = 0, bash = 1, shell = 2 };

template<>
struct RawRepresentation<NodeRunner>
    : IntegerEnumRepresentation<NodeRunner, NodeRunner::env, NodeRunner::bash, NodeRunner::shell>
{
};
