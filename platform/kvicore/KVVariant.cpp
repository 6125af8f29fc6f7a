/*
 * Implements the variant's C functions and CKVVariant's members over a tagKVVARIANT whose vt says
 * which union member is live. The two text kinds own a malloc'd buffer that KVVariantClear frees,
 * and every assignment clears the old value before setting a new kind. Moves hand the buffer over
 * by copying the raw record and then reinitialising the source, so only one object frees it. The
 * readers convert between kinds: integers to int or double, and narrow and wide text through
 * UTF-8.
 */
#include "KVVariant.h"

#include "KVText.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

namespace {

// Copies exactly `length` characters and always adds the terminator, so a length of 0 gives a
// buffer holding only '\0'. It throws bad_alloc instead of answering null.
char *copyNarrow(const char *text, size_t length)
{
    char *p = static_cast<char *>(std::malloc(length + 1));
    if (!p)
        throw std::bad_alloc();
    if (length)
        std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

wchar_t *copyWide(const wchar_t *text, size_t length)
{
    wchar_t *p = static_cast<wchar_t *>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (!p)
        throw std::bad_alloc();
    if (length)
        std::wmemcpy(p, text, length);
    p[length] = L'\0';
    return p;
}

} // namespace

// Frees nothing, so it is only for records that are fresh or whose text was just freed; Clear
// calls it after freeing.
void KVVariantInit(tagKVVARIANT *v)
{
    if (!v)
        return;
    v->vt = KVT_EMPTY;
    v->lVal = 0;
    v->dblVal = 0.0;
}

void KVVariantClear(tagKVVARIANT *v)
{
    if (!v)
        return;
    // Only the text kinds own memory; a null text pointer passes through free harmlessly.
    if (v->vt == KVT_STR)
        std::free(v->pszVal);
    else if (v->vt == KVT_WSTR)
        std::free(v->pwszVal);
    KVVariantInit(v);
}

void KVVariantCopy(tagKVVARIANT *dst, const tagKVVARIANT *src)
{
    // Without the self check, the Clear below would free src's text before it is copied.
    if (!dst || dst == src)
        return;
    KVVariantClear(dst);
    // A null src leaves dst empty.
    if (!src)
        return;
    if (src->vt == KVT_STR) {
        // Copy first: a failed allocation leaves `dst` empty rather than half-made.
        char *p = src->pszVal ? copyNarrow(src->pszVal, std::strlen(src->pszVal)) : nullptr;
        dst->pszVal = p;
        dst->vt = KVT_STR;
    } else if (src->vt == KVT_WSTR) {
        wchar_t *p = src->pwszVal ? copyWide(src->pwszVal, std::wcslen(src->pwszVal)) : nullptr;
        dst->pwszVal = p;
        dst->vt = KVT_WSTR;
    } else {
        // Plain values: the union is copied as a whole.
        std::memcpy(static_cast<void *>(dst), static_cast<const void *>(src), sizeof(tagKVVARIANT));
    }
}

CKVVariant::CKVVariant(CKVVariant &&other) noexcept
{
    std::memcpy(static_cast<void *>(static_cast<tagKVVARIANT *>(this)),
                static_cast<const void *>(static_cast<const tagKVVARIANT *>(&other)), sizeof(tagKVVARIANT));
    // The source now owns nothing, so its destructor cannot free the buffer this object took over.
    KVVariantInit(&other);
}

CKVVariant &CKVVariant::operator=(const CKVVariant &other)
{
    KVVariantCopy(this, &other);
    return *this;
}

CKVVariant &CKVVariant::operator=(CKVVariant &&other) noexcept
{
    // A self-move would otherwise free this object's own text and then copy the dangling pointer
    // back.
    if (this != &other) {
        KVVariantClear(this);
        std::memcpy(static_cast<void *>(static_cast<tagKVVARIANT *>(this)),
                    static_cast<const void *>(static_cast<const tagKVVARIANT *>(&other)), sizeof(tagKVVARIANT));
        KVVariantInit(&other);
    }
    return *this;
}

CKVVariant &CKVVariant::operator=(int value)
{
    Clear();
    vt = KVT_I4;
    intVal = value;
    return *this;
}

CKVVariant &CKVVariant::operator=(unsigned int value)
{
    Clear();
    vt = KVT_UI4;
    uintVal = value;
    return *this;
}

CKVVariant &CKVVariant::operator=(long value)
{
    Clear();
    vt = KVT_LONG;
    lVal = value;
    return *this;
}

CKVVariant &CKVVariant::operator=(long long value)
{
    // Goes through the long overload, so the value is converted to long and stored as KVT_LONG.
    return *this = static_cast<long>(value);
}

CKVVariant &CKVVariant::operator=(double value)
{
    Clear();
    vt = KVT_R8;
    dblVal = value;
    return *this;
}

CKVVariant &CKVVariant::operator=(const char *text)
{
    // The copy is made before clearing, so `v = v.pszVal` works too.
    char *p = copyNarrow(text ? text : "", text ? std::strlen(text) : 0);
    Clear();
    vt = KVT_STR;
    pszVal = p;
    return *this;
}

CKVVariant &CKVVariant::operator=(const wchar_t *text)
{
    // Copied before Clear for the same reason as the narrow text, so `v = v.pwszVal` works.
    wchar_t *p = copyWide(text ? text : L"", text ? std::wcslen(text) : 0);
    Clear();
    vt = KVT_WSTR;
    pwszVal = p;
    return *this;
}

CKVVariant &CKVVariant::operator=(const CXString &text)
{
    return *this = text.c_str();
}

CKVVariant &CKVVariant::operator=(const CXStringW &text)
{
    return *this = text.c_str();
}

void CKVVariant::requestWide()
{
    Clear();
    vt = KVT_WSTR;
    // A null pwszVal stands for the empty text, so this is a valid empty wide variant whose kind
    // asks kvReadValue for wide text.
    pwszVal = nullptr;
}

int CKVVariant::asInt(bool *ok) const
{
    if (ok)
        *ok = isInteger();
    switch (vt) {
    case KVT_I1: return cVal;
    case KVT_UI1: return bVal;
    case KVT_I2: return iVal;
    case KVT_UI2: return uiVal;
    case KVT_I4: return intVal;
    // An unsigned value above INT_MAX wraps: 4294967295 gives -1.
    case KVT_UI4: return static_cast<int>(uintVal);
    // Where long has 64 bits, 0x100000005 gives 5.
    case KVT_LONG: return static_cast<int>(static_cast<unsigned long>(lVal) & 0xFFFFFFFFul);
    default: return 0;
    }
}

double CKVVariant::asDouble(bool *ok) const
{
    if (ok)
        *ok = isInteger() || isReal();
    switch (vt) {
    case KVT_R4: return fltVal;
    case KVT_R8: return dblVal;
    // LONG and UI4 are read directly to keep their full range: 3000000000u gives 3000000000.0, not
    // asInt's -1294967296.
    case KVT_LONG: return static_cast<double>(lVal);
    case KVT_UI4: return uintVal;
    default: return isInteger() ? asInt() : 0.0;
    }
}

CXString CKVVariant::asString(bool *ok) const
{
    if (ok)
        *ok = isText();
    if (vt == KVT_STR)
        return CXString(pszVal ? pszVal : "");
    if (vt == KVT_WSTR)
        return CXString(kvtext::wideToUtf8(pwszVal ? std::wstring(pwszVal) : std::wstring()));
    return CXString();
}

CXStringW CKVVariant::asStringW(bool *ok) const
{
    if (ok)
        *ok = isText();
    if (vt == KVT_WSTR)
        return CXStringW(pwszVal ? pwszVal : L"");
    if (vt == KVT_STR)
        return CXStringW(kvtext::utf8ToWide(pszVal ? std::string(pszVal) : std::string()));
    return CXStringW();
}

bool CKVVariant::operator==(const CKVVariant &other) const
{
    // Kinds must match, so an I4 of 5 and a LONG of 5 are unequal; an R4 or R8 NaN is unequal even
    // to itself.
    if (vt != other.vt)
        return false;
    switch (vt) {
    case KVT_EMPTY: return true;
    case KVT_I1: return cVal == other.cVal;
    case KVT_UI1: return bVal == other.bVal;
    case KVT_I2: return iVal == other.iVal;
    case KVT_UI2: return uiVal == other.uiVal;
    case KVT_I4: return intVal == other.intVal;
    case KVT_UI4: return uintVal == other.uintVal;
    case KVT_LONG: return lVal == other.lVal;
    case KVT_R4: return fltVal == other.fltVal;
    case KVT_R8: return dblVal == other.dblVal;
    // A null pointer compares as the empty text, so null and "" are equal.
    case KVT_STR: return std::strcmp(pszVal ? pszVal : "", other.pszVal ? other.pszVal : "") == 0;
    case KVT_WSTR: return std::wcscmp(pwszVal ? pwszVal : L"", other.pwszVal ? other.pwszVal : L"") == 0;
    default: return false;
    }
}
