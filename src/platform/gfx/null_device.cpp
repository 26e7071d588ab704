// The null back end of the drawing device, for the dedicated server: the shared state model keeps every
// state, checks every call, counts resources and keeps their memory, and this back end does nothing
// with them. It needs neither a display nor OpenGL.
#include "platform/gfx/device_impl.h"

namespace gfx {

namespace {

class NullDevice final : public DeviceImpl {
public:
    using DeviceImpl::DeviceImpl;
    ~NullDevice() override { ReleaseOwnObjects(); }
    bool IsNull() const override { return true; }

    // The limits stay the defaults of DriverLimits and there is no S3TC: compressed textures keep
    // their shadow copies only.
    bool StartBackEnd(std::string&) override { return true; }
    void ApplyWindowMode() override { }
    void StatesDefaulted() override { }
    void PresentFrame() override { }
    void ClearTarget(uint32_t, const Rect*, uint32_t, uint32_t, float, uint32_t) override { }
    void GammaChanged() override { }
    void StretchTarget(SurfaceImpl&, const Rect&, SurfaceImpl&, const Rect&, uint32_t) override { }
    Code DrawChecked(const DrawCall&) override { return result::Ok; }
    Code BuildShader(bool, const char*, const std::string&, GLuint& out) override
    {
        out = 0;
        return result::Ok;
    }
    void DeleteShader(bool, uint32_t, GLuint) override { }
    Code MakeBufferStorage(GLuint& name, uint32_t, uint32_t, const uint8_t*) override
    {
        name = 0;
        return result::Ok;
    }
    void UploadBuffer(GLuint, uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t, bool) override { }
    void DeleteBufferStorage(GLuint) override { }
    Code MakeTextureStorage(TextureStore&) override { return result::Ok; }
    void UploadTextureLevel(TextureStore&, uint32_t, uint32_t) override { }
    // Render targets read back as they were cleared by the lock: zeros.
    void ReadTextureLevel(TextureStore&, uint32_t, uint32_t) override { }
    void ReadTargetRect(TextureStore&, uint32_t, uint32_t, const Rect&, uint32_t*) override { }
    void DeleteTextureStorage(TextureStore&) override { }
    Code MakeDepthStorage(SurfaceImpl&) override { return result::Ok; }
    void DeleteDepthStorage(SurfaceImpl&) override { }
    // Occlusion queries count no pixels.
    void MakeQueryObject(QueryImpl&) override { }
    void DeleteQueryObject(QueryImpl&) override { }
    void BeginQueryObject(QueryImpl&) override { }
    void EndQueryObject(QueryImpl&) override { }
    Code QueryCount(QueryImpl&, uint32_t, uint32_t& count) override
    {
        count = 0;
        return result::Ok;
    }
};

}  // namespace

DeviceImpl* NewNullDevice(const PresentParameters& params, SystemWindow* focus)
{
    return new NullDevice(params, focus);
}

}  // namespace gfx
