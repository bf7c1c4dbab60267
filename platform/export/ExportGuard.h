// The barrier every extern "C" export runs its body through: no C++ exception
// reaches a C caller. A throw is logged once, naming the export, and the
// export answers its failure value instead.
//
//   EXPORT_API int XXDoThing(XXHandle handle, int n)
//   {
//       return ExportGuard(-1, [&] {
//           Thing* thing = Live<Thing>().Find(handle);
//           return thing ? thing->Do(n) : -1;
//       });
//   }
//
// An export without a result passes only its body: ExportGuard([&] { ... }).
// An export over one handle kind is shortest through WithLive:
//
//   return WithLive<Thing>(handle, -1, [&](Thing& thing) { return thing.Do(n); });
#pragma once

#include "LiveHandles.h"
#include "QZLog.h"

#include <concepts>
#include <exception>

namespace exportguard {

// Writes "<export>: <what>" to the log; never throws.
inline void LogEscape(const char* where) noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            qzlog::Format("%s: exception stopped at the export: %s", where, e.what());
        } catch (...) {
            qzlog::Format("%s: exception stopped at the export", where);
        }
    } catch (...) {
    }
}

} // namespace exportguard

template <class Result, std::invocable Body>
Result ExportGuard(Result fallback, Body body, const char* where = __builtin_FUNCTION())
{
    try {
        return body();
    } catch (...) {
        exportguard::LogEscape(where);
        return fallback;
    }
}

template <std::invocable Body>
void ExportGuard(Body body, const char* where = __builtin_FUNCTION())
{
    try {
        body();
    } catch (...) {
        exportguard::LogEscape(where);
    }
}

// Runs body on the object behind a live handle of T; answers the fallback for
// a refused handle and for a throw.
template <class T, class Result, class Body>
Result WithLive(const void* handle, Result fallback, Body body,
                const char* where = __builtin_FUNCTION())
{
    return ExportGuard(fallback, [&]() -> Result {
        T* object = Live<T>().Find(handle);
        return object ? Result(body(*object)) : fallback;
    }, where);
}
