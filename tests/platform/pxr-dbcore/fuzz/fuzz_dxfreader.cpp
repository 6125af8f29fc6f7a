// Fuzz target: the drawing reader on arbitrary bytes. A drawing that reads
// is written back unchanged and must give the very bytes it was read from; a
// refusal must name its line (or the size limit). Every text it holds, written
// again in its code page, stays on one line and reads back as itself.
#include "DbDatabase.h"
#include "OdMemoryStream.h"
#include "ResBuf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OdSmartPtr<OdMemoryStream> in = OdRxObjectImpl<OdMemoryStream>::createObject(
        std::string(reinterpret_cast<const char *>(data), size));
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    try {
        database->readFile(in.get());
    } catch (const OdError &error) {
        const std::string text = error.description().toUtf8();
        if (text.compare(0, 5, "Line ") != 0 || text.size() > 200)
            std::abort();
        return 0;
    }
    // Touch the typed views.
    for (int i = 0; i < database->numEntities(); ++i) {
        OdDbEntityPtr entity = database->entityAt(i);
        (void)entity->layer();
        (void)entity->colorIndex();
        (void)entity->trueColor();
        if (OdDbPolyline *polyline = static_cast<OdDbPolyline *>(entity->queryX(OdDbPolyline::desc()))) {
            if (polyline->numVerts() > 0)
                (void)polyline->vertexAt(polyline->numVerts() - 1);
            polyline->release();
        }
    }
    for (int i = 0; i < database->numLayers(); ++i)
        (void)database->layerAt(i)->colorIndex();
    OdGePoint3d low, high;
    (void)database->extents(low, high);

    OdSmartPtr<OdMemoryStream> out = OdRxObjectImpl<OdMemoryStream>::createObject();
    database->writeFile(out.get());
    // An unchanged drawing is written back byte for byte.
    if (out->bytes().size() != size || (size && std::memcmp(out->bytes().data(), data, size) != 0))
        std::abort();

    const OdDxfCodePage &codePage = database->codePage();
    for (int i = 0; i < database->numRecords(); ++i)
        for (const OdDxfTag &tag : database->recordAt(i)->tags()) {
            const OdDxfCode::Type type = OdDxfCode::_getType(tag.code);
            if (type != OdDxfCode::String && type != OdDxfCode::Name && type != OdDxfCode::LayerName)
                continue;
            const OdString text = codePage.decode(tag.value);
            const std::string written = codePage.encode(text);
            if (written.find_first_of(std::string("\r\n\0", 3)) != std::string::npos || codePage.decode(written) != text)
                std::abort();
        }
    return 0;
}
