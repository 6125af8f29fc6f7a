// Fuzz target: the world file's text. A refused text gets a one-line "<file>:<line>:<column>: "
// message; an accepted one is walked through the IParam objects over its trees.
#include "KVTree.h"
#include "KVWorld.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Enumerates the children and the values of `param` and reads every value, then goes down.
void walk(IParam *param)
{
    KVPtr<IKVEnumNames> valueNames(param->values());
    CXString name;
    while (valueNames->Next(1, &name, nullptr)) {
        CKVVariant value;
        value.requestWide();
        if (!param->getValue(name.c_str(), &value)) {
            std::fprintf(stderr, "value \"%s\" is enumerated but cannot be read\n", name.c_str());
            std::abort();
        }
    }
    KVPtr<IKVEnumNames> childNames(param->children());
    while (childNames->Next(1, &name, nullptr)) {
        KVPtr<IParam> child(param->child(name.c_str(), 0));
        if (!child) {
            std::fprintf(stderr, "child \"%s\" is enumerated but cannot be found\n", name.c_str());
            std::abort();
        }
        walk(child.get());
    }
}

void walkTree(const std::shared_ptr<KVNode> &root)
{
    KVPtr<IParam> param(new KVParamObject(root->deepCopy(), KVParamObject::TreeNode));
    walk(param.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString path = QStringLiteral("/nonexistent-fuzz-folder/fuzz.wld");
    QString error;
    const std::shared_ptr<const KVWorld> world = KVWorld::parse(bytes, path, &error);
    if (!world) {
        // One printable line; the reason is at most 305 characters long (two ends of 150 and " ... ").
        static const QRegularExpression shape(
            QStringLiteral("^/nonexistent-fuzz-folder/fuzz\\.wld:\\d+:\\d+: [^\\x{0}-\\x{1f}]{1,305}$"));
        if (!shape.match(error).hasMatch()) {
            std::fprintf(stderr, "refused without a \"file:line:column: reason\" message: %s\n", qPrintable(error));
            std::abort();
        }
        return 0;
    }
    walkTree(world->config);
    walkTree(world->params);
    walkTree(world->profileDefaults);
    return 0;
}
