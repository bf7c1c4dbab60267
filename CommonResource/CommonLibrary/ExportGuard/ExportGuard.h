// No exception crosses a shared library's exports: an export runs its body
// through ExportGuard and answers the fallback when anything is thrown.
#pragma once

template <class Result, class Body>
Result ExportGuard(Result fallback, Body body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}
