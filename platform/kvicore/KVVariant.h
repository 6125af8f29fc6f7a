// The component model's variant: one value of a small set of kinds, passed to and from parameters.
// tagKVVARIANT is the plain record; CKVVariant owns its text and clears itself on every way out.
#pragma once

#include "CXString.h"
#include "kvicore_global.h"

// Kinds of value a variant holds. Kinds 1 to 7 are the integer kinds.
enum KVVariantKind : unsigned short {
    KVT_EMPTY = 0,
    KVT_I1 = 1,    // signed 8-bit
    KVT_UI1 = 2,   // unsigned 8-bit
    KVT_I2 = 3,    // signed 16-bit
    KVT_UI2 = 4,   // unsigned 16-bit
    KVT_I4 = 5,    // int
    KVT_UI4 = 6,   // unsigned int
    KVT_LONG = 7,  // long
    KVT_R4 = 8,    // float
    KVT_R8 = 9,    // double
    KVT_STR = 10,  // narrow text (UTF-8), owned by the variant
    KVT_WSTR = 19, // wide text, owned by the variant
};

struct tagKVVARIANT
{
    unsigned short vt; // a KVVariantKind
    union {
        signed char cVal;
        unsigned char bVal;
        short iVal;
        unsigned short uiVal;
        int intVal;
        unsigned int uintVal;
        long lVal;
        float fltVal;
        double dblVal;
        char *pszVal;     // KVT_STR; null stands for the empty text
        wchar_t *pwszVal; // KVT_WSTR; null stands for the empty text
    };
};

extern "C" {
// Makes the variant empty without looking at what it held before.
KVICORE_EXPORT void KVVariantInit(tagKVVARIANT *v);
// Frees the text the variant owns and makes it empty.
KVICORE_EXPORT void KVVariantClear(tagKVVARIANT *v);
// Clears `dst` and makes it a deep copy of `src`.
KVICORE_EXPORT void KVVariantCopy(tagKVVARIANT *dst, const tagKVVARIANT *src);
}

// A tagKVVARIANT that owns its text. Reading a parameter into it as wide text:
// call requestWide() first, then pass it to IParam::getValue.
class KVICORE_EXPORT CKVVariant : public tagKVVARIANT
{
public:
    CKVVariant() { KVVariantInit(this); }
    CKVVariant(const CKVVariant &other) { KVVariantInit(this); KVVariantCopy(this, &other); }
    explicit CKVVariant(const tagKVVARIANT &other) { KVVariantInit(this); KVVariantCopy(this, &other); }
    CKVVariant(CKVVariant &&other) noexcept;
    ~CKVVariant() { KVVariantClear(this); }

    CKVVariant &operator=(const CKVVariant &other);
    CKVVariant &operator=(CKVVariant &&other) noexcept;

    CKVVariant &operator=(int value);
    CKVVariant &operator=(unsigned int value);
    CKVVariant &operator=(long value);
    CKVVariant &operator=(long long value); // stored as KVT_LONG
    CKVVariant &operator=(double value);
    CKVVariant &operator=(const char *text);      // KVT_STR; null gives the empty text
    CKVVariant &operator=(const wchar_t *text);   // KVT_WSTR; null gives the empty text
    CKVVariant &operator=(const CXString &text);  // KVT_STR
    CKVVariant &operator=(const CXStringW &text); // KVT_WSTR

    void Clear() { KVVariantClear(this); }
    // Clears the variant and marks it as asking for wide text (kind 19, empty).
    void requestWide();

    unsigned short kind() const { return vt; }
    bool isEmpty() const { return vt == KVT_EMPTY; }
    bool isInteger() const { return vt >= KVT_I1 && vt <= KVT_LONG; }
    bool isReal() const { return vt == KVT_R4 || vt == KVT_R8; }
    bool isText() const { return vt == KVT_STR || vt == KVT_WSTR; }

    // The integer kinds converted to int (a long is cut to its low 32 bits);
    // every other kind answers 0 and sets *ok to false.
    int asInt(bool *ok = nullptr) const;
    // The integer and real kinds as double; every other kind answers 0.0 and sets *ok to false.
    double asDouble(bool *ok = nullptr) const;
    // Narrow (UTF-8) or wide text converted as needed; other kinds give the empty text and *ok false.
    CXString asString(bool *ok = nullptr) const;
    CXStringW asStringW(bool *ok = nullptr) const;

    bool operator==(const CKVVariant &other) const;
    bool operator!=(const CKVVariant &other) const { return !(*this == other); }
};
