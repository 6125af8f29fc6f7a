// Hooks through which the platform reports assertions, traces and geometry
// errors to the application; each setter answers the hook it replaces.
#pragma once

#include "OdResult.h"

typedef void (*OdAssertFunc)(const char *expression, const char *fileName, int line);
typedef bool (*OdCheckAssertGroupFunc)(const char *group);
typedef void (*OdTraceFunc)(const OdChar *text);

ODSDK_EXPORT OdAssertFunc odSetAssertFunc(OdAssertFunc func);
ODSDK_EXPORT OdCheckAssertGroupFunc odSetCheckAssertGroupFunc(OdCheckAssertGroupFunc func);
ODSDK_EXPORT OdTraceFunc odSetTraceFunc(OdTraceFunc func);

// Raises an assertion of `group` (null for none): the group check decides
// whether it is reported, then the assertion hook gets it.
ODSDK_EXPORT void odAssertGroup(const char *group, const char *expression, const char *fileName, int line);
// Formats a trace text and hands it to the trace hook, when there is one.
ODSDK_EXPORT void odTrace(const OdChar *format, ...);

// The geometry library's context: its error hook is called with the result
// code of a failed geometric operation.
struct ODSDK_EXPORT OdGeContext
{
    typedef void (*ErrorFunc)(OdResult code);
    static ErrorFunc gErrorFunc;
};
// Reports a geometry error through OdGeContext::gErrorFunc when it is set.
ODSDK_EXPORT void odGeError(OdResult code);
