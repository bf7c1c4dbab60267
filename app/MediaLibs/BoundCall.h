// The wrapper rule of every bound operation: call the entry when it is
// bound, else answer the operation's fallback value.
#pragma once

template <typename F, typename R, typename... A>
R BoundCall(F f, R fallback, A... args)
{
    return f ? f(args...) : fallback;
}
