// A database module of one drawing format other than DWG (DB_KIND): its run-time
// database class DB_CLASS, its kind names and its index-colour palette. Built
// once per format; it reads no files, so it names no file extensions.
#include <CmColor.h>
#include <DbDatabaseModule.h>
#include <RxModule.h>

namespace {

// The format's database: an empty object of the format's class, made by
// creating an object of the class from the class dictionary.
class DB_CLASS : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(DB_CLASS)
};
OD_RX_DEFINE_MEMBERS(DB_CLASS, OdRxObject, DB_CLASS_NAME)

// The palette of the format: the standard index colours moved along by a
// number of places of the format's own, so that each format draws an index
// in a colour of its own.
int paletteShift()
{
    int shift = 0;
    for (const OdChar *c = DB_KIND; *c; ++c)
        shift += int(*c);
    return shift % 255 + 1;
}

class DatabaseStandInModule : public OdDbDatabaseModule
{
public:
    void initApp() override { DB_CLASS::desc(); }
    void uninitApp() override {}

    OdArray<OdString> fileExtensions(int, int, bool) const override { return OdArray<OdString>(); }
    bool isDatabaseOwner(OdRxObject *database) const override
    {
        return database && database->isKindOf(DB_CLASS::desc());
    }
    OdString kindName(bool shortName) const override { return OdString(shortName ? DB_KIND : DB_TITLE); }
    bool getPalette(OdRxObject *database, ODCOLORREF &checkColor, OdArray<ODCOLORREF> &palette) override
    {
        if (!isDatabaseOwner(database))
            return false;
        const int shift = paletteShift();
        palette.resize(256);
        for (int i = 0; i < 256; ++i) {
            const OdUInt32 rgb = OdCmEntityColor::lookUpRGB((i + shift) % 256);
            palette[i] = ODRGB(rgb >> 16, rgb >> 8, rgb);
        }
        checkColor = palette[255];
        return true;
    }
};

} // namespace

OD_IMPLEMENT_MODULE(DatabaseStandInModule)
