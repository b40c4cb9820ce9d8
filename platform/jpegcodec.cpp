/*
 * Decodes and encodes JPEG through libjpeg's memory source and destination. decodeJpeg checks the
 * length and byte cap, then runDecode reads the header, checks the pixel count, and writes rows
 * straight into a Format_BGR888 image, going through a scratch row only for CMYK. Any fatal
 * libjpeg error longjmps back to the setjmp in runDecode or runEncode, which destroys the codec
 * struct and returns false. encodeJpeg converts to BGR888 and clamps the quality, then copies and
 * frees the buffer libjpeg allocated.
 */
#include "jpegcodec.h"
#include "filebytes.h"
#include "platformlog.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the call in progress. Only C structures and objects owned by the caller's frame live
// across the jump, so nothing with a destructor is skipped.

namespace {

// pub must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and it is
// cast to ErrorMgr to reach jump.
struct ErrorMgr {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// As with ErrorMgr, pub comes first so cinfo->progress can be cast back to reach maxScans.
struct ProgressMgr {
    jpeg_progress_mgr pub;
    int maxScans;
};

// A progressive file may hold any number of scans; a cap keeps a small crafted file from keeping
// the decoder busy for minutes (real files have a dozen or so).
constexpr int kMaxScans = 500;

extern "C" void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
}

// A negative level is a warning; every other warning and trace message is dropped, as is all
// output.
extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // A stream that ends early is padded with grey by the library; treat it as the corrupt file
    // it is (a half-grey cloud image would read as clouds).
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        std::longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

// libjpeg calls this as it goes; once the input scan number passes the cap, decoding ends as a
// fatal error.
extern "C" void jpegProgress(j_common_ptr cinfo)
{
    auto* prog = reinterpret_cast<ProgressMgr*>(cinfo->progress);
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > prog->maxScans) jpegErrorExit(cinfo);
    }
}

void setUpErrors(ErrorMgr& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegOutputMessage;
}

// Everything that must outlive a longjmp lives here, in the frame of decodeJpeg rather than
// runDecode. why stays "corrupt data" unless a size or memory check replaces it.
struct DecodeJob {
    const uchar* data = nullptr;
    unsigned long size = 0;
    ImageLimits limits;
    const char* why = "corrupt data";
    QImage image;
    std::vector<uchar> row;
};

bool runDecode(DecodeJob* job)
{
    jpeg_decompress_struct cinfo;
    ErrorMgr err;
    ProgressMgr prog;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&prog, 0, sizeof prog);
    prog.pub.progress_monitor = jpegProgress;
    prog.maxScans = kMaxScans;
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // errors through it.
    cinfo.err = &err.pub;
    setUpErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Set after create, because create clears every field except the error manager and client
    // data.
    cinfo.progress = &prog.pub;
    jpeg_mem_src(&cinfo, job->data, job->size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Rejects zero sizes and checks the product without overflow, before jpeg_start_decompress or
    // the QImage allocates anything.
    if (!job->limits.pixelsAllowed(cinfo.image_width, cinfo.image_height)) {
        job->why = "no pixels or more than allowed";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Every colour space except CMYK/YCCK, grey included, is asked for as BGR, so those rows land
    // directly in the image.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    // The direct path needs exactly 3 bytes per pixel and the CMYK path 4.
    if (cinfo.output_components != (cmyk ? 4 : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    job->image = QImage(w, h, QImage::Format_BGR888);
    if (job->image.isNull()) {
        job->why = "out of memory";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cmyk) job->row.resize(size_t(w) * 4);
    // Files with the Adobe marker store CMYK with 255 meaning no ink; others are flipped into that
    // form first. For example, c=0, m=255, y=255, k=0 without the marker becomes 255, 0, 0, 255,
    // giving B=0, G=0, R=255.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        uchar* d = job->image.scanLine(y);
        JSAMPROW row = cmyk ? job->row.data() : d;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            const uchar* s = job->row.data();
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                int c = s[0], m = s[1], yy = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                // Bytes are written B, G, R to match Format_BGR888, so yellow drives the blue
                // byte.
                d[0] = uchar(yy * k / 255);
                d[1] = uchar(m * k / 255);
                d[2] = uchar(c * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// buffer and size are filled by jpeg_mem_dest, which allocates the buffer with malloc; encodeJpeg
// frees it.
struct EncodeJob {
    QImage image;   // Format_BGR888
    int quality = 90;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool runEncode(EncodeJob* job)
{
    jpeg_compress_struct cinfo;
    ErrorMgr err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = &err.pub;
    setUpErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job->buffer, &job->size);
    cinfo.image_width = JDIMENSION(job->image.width());
    cinfo.image_height = JDIMENSION(job->image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the cast.
        JSAMPROW row = const_cast<uchar*>(job->image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool decodeJpeg(const QByteArray& data, QImage& out, const ImageLimits* limits)
{
    DecodeJob job;
    job.limits = effectiveLimits(limits);
    // Data under 4 bytes never reaches libjpeg.
    if (data.size() < 4) {
        qCInfo(lcPlatform) << "JPEG refused: too short";
        return false;
    }
    if (!job.limits.bytesAllowed(data.size())) {
        qCInfo(lcPlatform) << "JPEG refused: file too large";
        return false;
    }
    job.data = reinterpret_cast<const uchar*>(data.constData());
    job.size = static_cast<unsigned long>(data.size());
    if (!runDecode(&job)) {
        qCInfo(lcPlatform) << "JPEG refused:" << job.why;
        return false;
    }
    // out is assigned only on success; on failure it keeps whatever it held.
    out = job.image;
    return true;
}

bool decodeJpegFile(const QString& path, QImage& out, const ImageLimits* limits)
{
    QByteArray data;
    // The read is capped at maxBytes, and decodeJpeg checks the size again with the same limits.
    if (!readFileBytes(path, data, effectiveLimits(limits).maxBytes)) {
        qCInfo(lcPlatform) << "JPEG file not read (missing or too large):" << path;
        return false;
    }
    return decodeJpeg(data, out, limits);
}

QByteArray encodeJpeg(const QImage& bm, int quality)
{
    if (bm.isNull()) return {};
    EncodeJob job;
    // runEncode assumes 3-byte BGR rows. Quality is clamped so that, for example, 0 becomes 1 and
    // 150 becomes 100.
    job.image = bm.format() == QImage::Format_BGR888 ? bm : bm.convertToFormat(QImage::Format_BGR888);
    job.quality = std::clamp(quality, 1, 100);
    if (job.image.isNull()) return {};
    const bool ok = runEncode(&job);
    QByteArray result;
    // The library's buffer is copied into the QByteArray, then freed on every path, including
    // failure.
    if (ok && job.buffer) result = QByteArray(reinterpret_cast<const char*>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return result;
}

bool encodeJpegFile(const QString& path, const QImage& bm, int quality)
{
    const QByteArray b = encodeJpeg(bm, quality);
    return !b.isEmpty() && writeFileBytes(path, b);
}
