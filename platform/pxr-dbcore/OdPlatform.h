// Basic types and the export macro of the drawing SDK stand-in.
// OdChar is wchar_t: 32-bit on Linux, so one OdChar holds any Unicode character.
#pragma once

#include <cstdint>

#define ODSDK_EXPORT __attribute__((visibility("default")))

typedef wchar_t OdChar;
typedef std::int8_t OdInt8;
typedef std::int16_t OdInt16;
typedef std::int32_t OdInt32;
typedef std::int64_t OdInt64;
typedef std::uint8_t OdUInt8;
typedef std::uint16_t OdUInt16;
typedef std::uint32_t OdUInt32;
typedef std::uint64_t OdUInt64;

#ifndef OD_T
#  define OD_T(text) L##text
#endif
