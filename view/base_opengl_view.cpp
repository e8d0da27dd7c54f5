/*
 * Sets up the OpenGL state, a bitmap font and an off-screen frame buffer that a derived view draws
 * its frames into. A frame goes between BindFrameBuffers and PresentFrame, which copies the
 * colours to the widget's own buffer; without an off-screen buffer both fall back to drawing in
 * the widget directly. Each new size rebuilds the buffers, and contextReady_ marks the time in
 * which GL objects may be made or freed.
 */
#include "view/base_opengl_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>
#include <vector>

namespace norvanta {
namespace {

// One list for each character code from 0 to 255, so a list's number is the font base plus the
// code.
constexpr int kFontLists = 256;

// A compatibility context with 24 colour bits and no alpha or stencil; the
// depth buffer is the view's own (MakeFrameBuffers).
QSurfaceFormat ViewFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// The glyph as glBitmap wants it: rows from the bottom up, one bit a pixel,
// the most significant bit first, rows padded to whole bytes.
std::vector<GLubyte> GlyphBits(const QImage& glyph) {
    // A glyph 10 pixels wide takes (10 + 7) / 8 = 2 bytes a row; its pixel x = 9 is bit 0x80 >> 1
    // = 0x40 of the second byte.
    const int rowBytes = (glyph.width() + 7) / 8;
    std::vector<GLubyte> bits(size_t(rowBytes) * size_t(glyph.height()), 0);
    for (int y = 0; y < glyph.height(); ++y) {
        // QImage stores its top row first, so the rows are read from the last one up.
        const uchar* line = glyph.constScanLine(glyph.height() - 1 - y);
        for (int x = 0; x < glyph.width(); ++x)
            if (line[x] > 127) bits[size_t(y * rowBytes + x / 8)] |= GLubyte(0x80 >> (x % 8));
    }
    return bits;
}

}  // namespace

CBaseOpenGLView::CBaseOpenGLView(QWidget* parent) : QOpenGLWidget(parent) {
    // The format must be set before the widget is first shown, as the context is created from it
    // then.
    setFormat(ViewFormat());
}

// Runs while the QOpenGLWidget part, and with it the context, still exists.
CBaseOpenGLView::~CBaseOpenGLView() { ReleaseGL(); }

// The conversion to int drops the fraction: at a ratio of 1.5, x = 101 gives 151.5 and so 151.
QPoint CBaseOpenGLView::DevicePoint(const QPointF& logical) const {
    const qreal ratio = devicePixelRatioF();
    return QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
}

// Qt calls this with the context current, before the first resize or paint, and again if the
// widget gets a new context. The function pointers must be resolved before any gl call below.
void CBaseOpenGLView::initializeGL() {
    initializeOpenGLFunctions();
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // With LEQUAL, something drawn later at exactly the same depth still shows over what is there.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BuildFont();
    // The lists and buffers belong to this context: free them while it is current.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CBaseOpenGLView::ReleaseGL,
            Qt::DirectConnection);
    // Set last, since it lets ResizeClient make buffers and ReleaseGL free them.
    contextReady_ = true;
}

void CBaseOpenGLView::BuildFont() {
    fontBase_ = glGenLists(kFontLists);
    if (fontBase_ == 0) return;
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif, QFont::NoAntialias);
    font.setPixelSize(18);
    font.setWeight(QFont::Normal);
    const QFontMetrics metrics(font);
    GLint alignment = 4;
    // GlyphBits pads rows to one byte only; with a larger alignment GL would skip bytes between
    // rows and shear the glyphs. The old value is put back after the loop.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool built = true;
    for (int c = 0; c < kFontLists && built; ++c) {
        const QString text{QChar(char16_t(c))};
        const QRect box = metrics.boundingRect(text.front());
        std::vector<GLubyte> bits;
        int width = 0, height = 0;
        // A character with an empty box keeps a 0 x 0 bitmap, whose list draws nothing but still
        // moves the raster position by the advance.
        if (box.width() > 0 && box.height() > 0) {
            QImage glyph(box.size(), QImage::Format_Grayscale8);
            glyph.fill(0);
            QPainter painter(&glyph);
            built = painter.isActive();
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(-box.x(), -box.y(), text);
            painter.end();
            bits = GlyphBits(glyph);
            width = box.width();
            height = box.height();
        }
        glNewList(fontBase_ + GLuint(c), GL_COMPILE);
        // The origin is counted up from the bitmap's bottom row. A box from y = -12 with 15 rows
        // has bottom 2, so the origin is 3: three rows hang below the baseline. GL copies the bits
        // into the list, so they may go when the loop turns.
        glBitmap(width, height, GLfloat(-box.x()), GLfloat(box.bottom() + 1),
                 GLfloat(metrics.horizontalAdvance(text)), 0, bits.empty() ? nullptr : bits.data());
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // One glyph that could not be painted drops the whole font, so the base is either 0 or the
    // start of a full set.
    if (!built) {
        glDeleteLists(fontBase_, kFontLists);
        fontBase_ = 0;
    }
}

// The context must be current once it is ready, because the buffers are made here without
// makeCurrent. A size that comes earlier is only stored.
bool CBaseOpenGLView::ResizeClient(int logicalWidth, int logicalHeight) {
    if (logicalWidth < 1 || logicalHeight < 1) return false;
    const QSize device = QSize(logicalWidth, logicalHeight) * devicePixelRatioF();
    clientWidth_ = device.width();
    clientHeight_ = device.height();
    if (contextReady_) MakeFrameBuffers();
    return true;
}

void CBaseOpenGLView::MakeFrameBuffers() {
    ReleaseFrameBuffers();
    glGenRenderbuffers(1, &colourBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, clientWidth_, clientHeight_);
    glGenFramebuffers(1, &frameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
    // 32 depth bits where the driver offers them, else the deepest of at least 24.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool complete = false;
    for (GLenum depthFormat : {GLenum(GL_DEPTH_COMPONENT32), GLenum(GL_DEPTH_COMPONENT32F),
                               GLenum(GL_DEPTH_COMPONENT24)}) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, clientWidth_, clientHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // Errors from earlier calls were drained above, so they cannot make the first depth format
        // look refused. The completeness check also catches a colour buffer that failed.
        complete = glGetError() == GL_NO_ERROR &&
                   glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) break;
        // The refused buffer is detached and deleted before the next format is tried with a fresh
        // one.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depthBuffer_);
        depthBuffer_ = 0;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!complete) ReleaseFrameBuffers();  // the frames then use the widget's own buffers
    // The depth size is read back from the buffer the frames will really use, as a driver may give
    // other bits than asked for. It is zeroed first because a failed query writes nothing.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_ ? frameBuffer_ : defaultFramebufferObject());
    depthBits_ = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits_);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

// Needs the current context. The names are zeroed, so a repeated call does nothing.
void CBaseOpenGLView::ReleaseFrameBuffers() {
    if (frameBuffer_) glDeleteFramebuffers(1, &frameBuffer_);
    if (colourBuffer_) glDeleteRenderbuffers(1, &colourBuffer_);
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    frameBuffer_ = colourBuffer_ = depthBuffer_ = 0;
}

void CBaseOpenGLView::BindFrameBuffers() {
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_ ? frameBuffer_ : defaultFramebufferObject());
}

void CBaseOpenGLView::PresentFrame() {
    if (!frameBuffer_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    // Both rectangles have the same size, so pixels are copied one to one; depth stays behind, as
    // the widget only shows colour.
    glBlitFramebuffer(0, 0, clientWidth_, clientHeight_, 0, 0, clientWidth_, clientHeight_,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

void CBaseOpenGLView::ReleaseGL() {
    // Both the context's signal and the destructor lead here; whichever comes second finds the
    // flag cleared and returns.
    if (!contextReady_) return;
    makeCurrent();
    if (fontBase_) glDeleteLists(fontBase_, kFontLists);
    fontBase_ = 0;
    ReleaseFrameBuffers();
    doneCurrent();
    contextReady_ = false;
}

}  // namespace norvanta
