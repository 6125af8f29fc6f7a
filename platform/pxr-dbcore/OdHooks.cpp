/*
 * Keeps the application's assertion, group-check and trace hooks in atomics, so a setter may swap
 * one while other threads call through it. Each call loads its hook once and uses that copy. The
 * geometry error hook is a plain static instead.
 */
#include "OdHooks.h"

#include <atomic>
#include <cstdarg>

namespace {
std::atomic<OdAssertFunc> assertFunc{nullptr};
std::atomic<OdCheckAssertGroupFunc> assertGroupFunc{nullptr};
std::atomic<OdTraceFunc> traceFunc{nullptr};
} // namespace

OdGeContext::ErrorFunc OdGeContext::gErrorFunc = nullptr;

OdAssertFunc odSetAssertFunc(OdAssertFunc func)
{
    return assertFunc.exchange(func);
}

OdCheckAssertGroupFunc odSetCheckAssertGroupFunc(OdCheckAssertGroupFunc func)
{
    return assertGroupFunc.exchange(func);
}

OdTraceFunc odSetTraceFunc(OdTraceFunc func)
{
    return traceFunc.exchange(func);
}

void odAssertGroup(const char *group, const char *expression, const char *fileName, int line)
{
    const OdCheckAssertGroupFunc check = assertGroupFunc.load();
    // With no group check set, every assertion is reported. A check answering false silences its
    // group.
    if (check && !check(group))
        return;
    if (const OdAssertFunc report = assertFunc.load())
        report(expression, fileName, line);
}

void odTrace(const OdChar *format, ...)
{
    const OdTraceFunc trace = traceFunc.load();
    if (!trace || !format)
        return;
    va_list args;
    va_start(args, format);
    OdString text;
    text.formatV(format, args);
    va_end(args);
    trace(text.c_str());
}

void odGeError(OdResult code)
{
    if (const OdGeContext::ErrorFunc report = OdGeContext::gErrorFunc)
        report(code);
}
