// Storage of the drawing device's resources on OpenGL: buffers, textures (with their uploads from the
// shadow copies and read-back of render targets), depth renderbuffers and occlusion queries.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_image.h"
#include "platform/gfx/gl_device.h"

namespace gfx {

// ---- buffers ------------------------------------------------------------------------------------------

namespace {
// The value is only a hint to the driver. Creation and whole-buffer uploads both take it from
// here, so a buffer keeps the same hint when its storage is replaced.
GLenum BufferUsage(uint32_t usage) { return (usage & Usage::Dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW; }
}  // namespace

// Writes the new name into the caller's variable and returns the outcome of the GL calls. Errors
// left from earlier calls are cleared first so they are not taken for a failure here. A null data
// pointer still reserves size bytes, with undefined contents.
Code GlDevice::MakeBufferStorage(GLuint& name, uint32_t size, uint32_t usage, const uint8_t* data)
{
    ClearGlErrors();
    glGenBuffers(1, &name);
    BindUploadBuffer(name);
    glBufferData(GL_ARRAY_BUFFER, size, data, BufferUsage(usage));
    return GlResult();
}

// data points to the start of the full copy of the buffer, not to the changed part: offset is
// applied to both source and destination. With offset 64 and count 16, bytes 64 to 79 of data go
// to bytes 64 to 79 of the buffer. When whole is set, offset and count are ignored.
void GlDevice::UploadBuffer(GLuint name, uint32_t size, uint32_t usage, const uint8_t* data, uint32_t offset,
                            uint32_t count, bool whole)
{
    BindUploadBuffer(name);
    if (whole) {
        // Orphan the old storage so a draw still using it is not waited for.
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, BufferUsage(usage));
        glBufferSubData(GL_ARRAY_BUFFER, 0, size, data);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, offset, count, data + offset);
    }
    ++Stats.BufferUploads;
}

void GlDevice::DeleteBufferStorage(GLuint name)
{
    if (!name)
        return;
    // OpenGL may give the name to the next buffer made: no record may still say it is bound. The
    // array objects drawing from it go (a cached one would keep drawing the deleted buffer's data),
    // and those holding it as their index buffer forget it.
    DropVertexArrays(name);
    for (auto& v : Vaos)
        if (v.second.Element == name)
            v.second.Element = 0;
    if (BaseVao.Element == name)
        BaseVao.Element = 0;
    // The recorded layout goes too when the name is among the recorded vertex buffers, since a new
    // buffer could get the same number and seem to be already set up.
    if (std::find(std::begin(Bound.Buffers), std::end(Bound.Buffers), name) != std::end(Bound.Buffers))
        Bound.LayoutId = 0;
    // name is a by-value copy, so the caller's own record still holds the old number after this.
    glDeleteBuffers(1, &name);
}

// ---- textures -----------------------------------------------------------------------------------------

Code GlDevice::MakeTextureStorage(TextureStore& store)
{
    ClearGlErrors();
    const uint32_t faces = store.Cube ? 6 : 1;
    store.Target = store.Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &store.Name);
    glActiveTexture(GL_TEXTURE0 + MaxSamplers);  // a unit the stages never use
    glBindTexture(store.Target, store.Name);
    glTexParameteri(store.Target, GL_TEXTURE_BASE_LEVEL, 0);
    // The last level is set explicitly because GL's default expects a full mip chain and treats a
    // shorter one as incomplete. Three levels give a maximum of 2; Levels must be at least 1.
    glTexParameteri(store.Target, GL_TEXTURE_MAX_LEVEL, GLint(store.Levels - 1));
    glTexParameteriv(store.Target, GL_TEXTURE_SWIZZLE_RGBA, store.Gl.Swizzle);
    for (uint32_t f = 0; f < faces; ++f) {
        // The six cube face targets are consecutive values, so face 0 is positive X and face 5 is
        // negative Z.
        GLenum t = store.Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        for (uint32_t l = 0; l < store.Levels; ++l) {
            // Compressed levels are filled from the shadow copy at once, so those copies must
            // already have their full size. Other formats only get storage here.
            if (store.Gl.Compressed)
                glCompressedTexImage2D(t, GLint(l), store.Gl.Internal, GLsizei(store.LevelWidth(l)),
                                       GLsizei(store.LevelHeight(l)), 0, GLsizei(store.Shadow(f, l).size()),
                                       store.Shadow(f, l).data());
            else
                glTexImage2D(t, GLint(l), GLint(store.Gl.Internal), GLsizei(store.LevelWidth(l)),
                             GLsizei(store.LevelHeight(l)), 0, store.Gl.Format, store.Gl.Type, nullptr);
        }
    }
    glBindTexture(store.Target, 0);
    // Render targets and depth textures are left with undefined contents, as they are filled by
    // drawing or clearing.
    if (!store.Gl.Compressed && !store.IsRenderTarget() && !store.Gl.Depth)
        store.UploadAll();
    return GlResult();
}

// Replaces one whole level from its shadow copy by one of three routes: compressed blocks as they
// are, pixels converted through a temporary 32-bit image, or shadow bytes passed directly.
void GlDevice::UploadTextureLevel(TextureStore& store, uint32_t face, uint32_t level)
{
    std::vector<uint8_t>& data = store.Shadow(face, level);
    const uint32_t w = store.LevelWidth(level), h = store.LevelHeight(level);
    const GLenum t = store.Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    glActiveTexture(GL_TEXTURE0 + MaxSamplers);
    glBindTexture(store.Target, store.Name);
    // Shadow rows have no padding. With GL's default alignment of 4, a row of three 2-byte pixels
    // would be read as 8 bytes instead of 6, skewing every later row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (store.Gl.Compressed) {
        glCompressedTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), store.Gl.Internal,
                                  GLsizei(data.size()), data.data());
    } else if (store.Gl.ViaArgb || store.Format == Format::L6V5U5) {
        std::vector<uint32_t> argb(size_t(w) * h);
        FormatInfo fi = GetFormatInfo(store.Format);
        // A compressed format gets here when its storage is not compressed, so its blocks are
        // decoded to pixels first.
        if (fi.Compressed) {
            DecodeDxt(store.Format, data.data(), int32_t(RowBytes(store.Format, w)), w, h, argb.data(), int32_t(w * 4));
        } else if (store.Format == Format::L6V5U5) {
            // U and V: signed 5 bits; L: unsigned 6 bits. Into signed bytes (R = U, G = V, B = L).
            for (uint32_t p = 0; p < w * h; ++p) {
                uint16_t v;
                std::memcpy(&v, data.data() + p * 2, 2);
                int u5 = int(v & 31), v5 = int((v >> 5) & 31), l6 = int(v >> 10);
                // Sign extension of the 5-bit fields: 31 becomes -1 and 16 becomes -16.
                if (u5 >= 16)
                    u5 -= 32;
                if (v5 >= 16)
                    v5 -= 32;
                // Scales 15 to 127, while -16 gives -135 and is clamped to -127. L has no sign, so
                // 63 becomes 127 and 32 becomes 64.
                int8_t bytes[4] = {int8_t(std::clamp(u5 * 127 / 15, -127, 127)),
                                   int8_t(std::clamp(v5 * 127 / 15, -127, 127)), int8_t(l6 * 127 / 63), 127};
                std::memcpy(&argb[p], bytes, 4);
            }
        } else {
            for (uint32_t y = 0; y < h; ++y)
                RowToArgb(store.Format, data.data() + size_t(y) * RowBytes(store.Format, w), &argb[size_t(y) * w], w);
        }
        glTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), store.Gl.Format, store.Gl.Type, argb.data());
    } else {
        glTexSubImage2D(t, GLint(level), 0, 0, GLsizei(w), GLsizei(h), store.Gl.Format, store.Gl.Type, data.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(store.Target, 0);
}

// Overwrites the shadow copy with the level's current pixels, waiting for pending drawing to
// finish. The shadow must already be sized for the level, as GL writes straight into it for the
// formats that need no conversion.
void GlDevice::ReadTextureLevel(TextureStore& store, uint32_t face, uint32_t level)
{
    std::vector<uint8_t>& data = store.Shadow(face, level);
    const uint32_t w = store.LevelWidth(level), h = store.LevelHeight(level);
    GLuint fbo = ReadFramebufferFor(&store, face, level);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (store.Format == Format::R32F) {
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RED, GL_FLOAT, data.data());
    } else if (store.Format == Format::A16B16G16R16F) {
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_HALF_FLOAT, data.data());
    } else if (store.Format == Format::A32B32G32R32F) {
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_FLOAT, data.data());
    } else if (store.Format == Format::A8R8G8B8 || store.Format == Format::X8R8G8B8) {
        // Bytes in blue, green, red, alpha order are these formats' own rows.
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, data.data());
    } else {
        // Remaining formats are read as 32-bit pixels and packed into their own layout row by row,
        // since the two row sizes differ.
        std::vector<uint32_t> argb(size_t(w) * h);
        glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
        for (uint32_t y = 0; y < h; ++y)
            RowFromArgb(store.Format, &argb[size_t(y) * w], data.data() + size_t(y) * RowBytes(store.Format, w), w);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The read binding was changed behind the device's tracked state, so the framebuffer is marked
    // for binding again.
    FramebufferDirty = true;
}

// Copies a rectangle to the caller's memory without touching the shadow. right and bottom are
// exclusive: left 10 and right 14 read 4 pixels per row. argb must hold width times height pixels,
// stored without gaps, starting with row r.top.
void GlDevice::ReadTargetRect(TextureStore& store, uint32_t face, uint32_t level, const Rect& r, uint32_t* argb)
{
    GLuint fbo = ReadFramebufferFor(&store, face, level);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, argb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    FramebufferDirty = true;
}

void GlDevice::DeleteTextureStorage(TextureStore& store)
{
    if (!store.Name)
        return;
    // Cached framebuffers go before the texture does, as GL may reuse its name and a stale entry
    // would then match an unrelated texture.
    DropFramebuffersUsing(0, store.Name);
    if (store.Gl.Depth)
        DropFramebuffersUsing(2, store.Name);  // (may drop a renderbuffer's of the same name too: remade)
    glDeleteTextures(1, &store.Name);
    // A zero name makes a second call return early.
    store.Name = 0;
}

// ---- queries ------------------------------------------------------------------------------------------

void GlDevice::MakeQueryObject(QueryImpl& q) { glGenQueries(1, &q.Name); }

void GlDevice::DeleteQueryObject(QueryImpl& q)
{
    if (!q.Name)
        return;
    // A query still running is ended before its name is deleted.
    if (q.Begun && !q.Ended)
        glEndQuery(GL_SAMPLES_PASSED);
    glDeleteQueries(1, &q.Name);
}

// Restarting a running query ends it first, because GL rejects a begin while another query of the
// same target is active. Begun and Ended are only read here, so they must still describe the state
// before this call.
void GlDevice::BeginQueryObject(QueryImpl& q)
{
    if (!q.Name)
        return;
    if (q.Begun && !q.Ended)
        glEndQuery(GL_SAMPLES_PASSED);
    glBeginQuery(GL_SAMPLES_PASSED, q.Name);
}

void GlDevice::EndQueryObject(QueryImpl& q)
{
    // GL ends whichever query is active on the target; q.Name only tells whether there is an
    // object at all.
    if (q.Name)
        glEndQuery(GL_SAMPLES_PASSED);
}

// Polls without blocking. False means the result is not ready, and count is then 0. A query with
// no GL object reports Ok with 0, so a caller looping until Ok still finishes.
Code GlDevice::QueryCount(QueryImpl& q, uint32_t flags, uint32_t& count)
{
    count = 0;
    if (!q.Name)
        return result::Ok;
    GLuint available = 0;
    glGetQueryObjectuiv(q.Name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        if (!(flags & GetDataFlags::Flush))
            return result::False;
        // Unsent commands could keep the result from ever arriving, so they are pushed out and
        // availability is checked once more.
        glFlush();
        glGetQueryObjectuiv(q.Name, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            return result::False;
    }
    GLuint n = 0;
    // Reading the result would wait for the GPU if it were not ready, hence the availability
    // checks above.
    glGetQueryObjectuiv(q.Name, GL_QUERY_RESULT, &n);
    count = n;
    return result::Ok;
}

}  // namespace gfx
