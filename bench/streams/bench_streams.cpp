// Reads a 1 GiB file in 64 KiB blocks through OdRdFileBuf::getBytes (mapped)
// and through plain read(), and writes one through OdWrFileBuf::putBytes,
// OdWrFileBuf::putByte and plain write(), all in one run with the page cache
// warm. Targets: mapped reads within 1.1x of plain reads; byte-at-a-time
// buffered writes within 3x of plain block writes.
// Usage: bench_streams [size in MiB, default 1024] [folder, default the temporary folder]
#include "BenchTiming.h"
#include "OdRdFileBuf.h"
#include "OdWrFileBuf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Must stay a power of two: `streamByteWrite` wraps its index with `kBlock - 1`.
constexpr size_t kBlock = 64 * 1024;
constexpr int kRuns = 3;

OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

// Fills a block with bytes 0 to 250 repeating; for example, byte 251 is 0 again.
std::vector<OdUInt8> patternBlock()
{
    std::vector<OdUInt8> block(kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        block[i] = OdUInt8(i % 251);
    return block;
}

// Writes whole blocks only, so the file grows to `size` rounded up to a multiple of `kBlock`. From
// `main` the size is always a whole number of MiB, so it is exact. If `open` fails, the loop never
// runs.
void plainWrite(const QString &path, OdUInt64 size)
{
    const std::vector<OdUInt8> block = patternBlock();
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (OdUInt64 done = 0; fd >= 0 && done < size; done += kBlock) {
        if (::write(fd, block.data(), kBlock) != ssize_t(kBlock)) {
            std::perror("write");
            break;
        }
    }
    ::close(fd);
}

// Sums one byte per block, so that no read can be left out.
OdUInt64 plainRead(const QString &path)
{
    std::vector<OdUInt8> block(kBlock);
    OdUInt64 sum = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Stops at end of file (0) or on an error (-1). Each chunk adds its last byte, so the result
    // depends on where `read` splits the file.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, block.data(), kBlock)) > 0;)
        sum += block[size_t(n) - 1];
    ::close(fd);
    return sum;
}

// Reads exactly `length()` bytes, in chunks of up to `kBlock` with a possibly shorter last one. It
// adds the last byte of each chunk, like `plainRead`, so the two sums match when both split the
// file the same way.
OdUInt64 streamRead(const QString &path)
{
    std::vector<OdUInt8> block(kBlock);
    OdSmartPtr<OdRdFileBuf> stream = OdRxObjectImpl<OdRdFileBuf>::createObject();
    stream->open(od(path), OdFile::kShareDenyWrite, OdFile::kFileRead, OdFile::kOpenExisting);
    // Only warns; the timing then measures the unmapped path.
    if (!stream->isMapped())
        std::printf("warning: the read stream is not mapped\n");
    OdUInt64 sum = 0;
    for (OdUInt64 left = stream->length(); left > 0;) {
        const OdUInt32 n = OdUInt32(std::min<OdUInt64>(left, kBlock));
        stream->getBytes(block.data(), n);
        sum += block[n - 1];
        left -= n;
    }
    return sum;
}

OdSmartPtr<OdWrFileBuf> openForWriting(const QString &path)
{
    // Removing the file first means every timed write starts from no file at all.
    QFile::remove(path);
    OdSmartPtr<OdWrFileBuf> stream = OdRxObjectImpl<OdWrFileBuf>::createObject();
    // No flush to disk at close: plain write() does not flush either.
    stream->open(od(path), OdFile::kShareDenyReadWrite, OdFile::kFileWrite | OdFile::kFileNoFlush,
                 OdFile::kCreateAlways);
    return stream;
}

void streamBlockWrite(const QString &path, OdUInt64 size)
{
    const std::vector<OdUInt8> block = patternBlock();
    OdSmartPtr<OdWrFileBuf> stream = openForWriting(path);
    // Like `plainWrite`, it writes whole blocks, rounding `size` up to a multiple of `kBlock`.
    for (OdUInt64 done = 0; done < size; done += kBlock)
        stream->putBytes(block.data(), OdUInt32(kBlock));
    stream->close();
}

// T is OdWrFileBuf (the call inlined) or OdStreamBuf (the platform's virtual call).
template <class T>
void streamByteWrite(const QString &path, OdUInt64 size)
{
    const std::vector<OdUInt8> block = patternBlock();
    OdSmartPtr<OdWrFileBuf> stream = openForWriting(path);
    // The same object is reached through a `T` pointer. With `OdStreamBuf` each `putByte` goes
    // through the virtual call, while `OdWrFileBuf` lets the call be resolved directly.
    T *target = stream.get();
    for (OdUInt64 i = 0; i < size; ++i)
        target->putByte(block[i & (kBlock - 1)]);
    stream->close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const OdUInt64 mib = args.size() > 1 ? args[1].toULongLong() : 1024;
    // Converts MiB to bytes. A zero or unparsable size gives 0, which is rejected just below.
    const OdUInt64 size = mib << 20;
    QTemporaryDir dir(args.size() > 2 ? QDir(args[2]).filePath("bench_streams-XXXXXX")
                                      : QDir::temp().filePath("bench_streams-XXXXXX"));
    if (!dir.isValid() || size == 0) {
        std::fprintf(stderr, "no temporary folder or no size\n");
        return 1;
    }
    const QString data = dir.filePath("data");
    const QString out = dir.filePath("out");
    // Writes the data file once untimed; the read that follows warms the page cache.
    plainWrite(data, size);
    plainRead(data); // warms the page cache

    std::printf("file of %llu MiB, blocks of %zu KiB, median of %d runs\n", (unsigned long long)mib, kBlock / 1024,
                kRuns);
    OdUInt64 plainSum = 0, streamSum = 0;
    const double readPlain = medianMs(kRuns, [&] { plainSum = plainRead(data); });
    const double readMapped = medianMs(kRuns, [&] { streamSum = streamRead(data); });
    // Both reads use 64 KiB chunks, so differing sums mean the two paths returned different bytes.
    if (plainSum != streamSum)
        std::printf("warning: the two reads differ\n");
    std::printf("read   plain read()        %8.1f ms\n", readPlain);
    std::printf("read   OdRdFileBuf mapped  %8.1f ms  %.2fx plain (target 1.10x)\n", readMapped, readMapped / readPlain);

    // Every write below deletes and recreates the same `out` file.
    const double writePlain = medianMs(kRuns, [&] { plainWrite(out, size); });
    const double writeBlocks = medianMs(kRuns, [&] { streamBlockWrite(out, size); });
    const double writeBytes = medianMs(kRuns, [&] { streamByteWrite<OdWrFileBuf>(out, size); });
    const double writeVirtual = medianMs(kRuns, [&] { streamByteWrite<OdStreamBuf>(out, size); });
    QFile::remove(out);
    std::printf("write  plain write()       %8.1f ms\n", writePlain);
    std::printf("write  OdWrFileBuf blocks  %8.1f ms  %.2fx plain\n", writeBlocks, writeBlocks / writePlain);
    // Byte-at-a-time writes are compared with plain block writes, the ratio the 3x target refers
    // to.
    std::printf("write  OdWrFileBuf bytes   %8.1f ms  %.2fx plain blocks (target 3x)\n", writeBytes,
                writeBytes / writePlain);
    std::printf("write  OdStreamBuf bytes   %8.1f ms  %.2fx plain blocks (virtual call per byte)\n", writeVirtual,
                writeVirtual / writePlain);
    return 0;
}
