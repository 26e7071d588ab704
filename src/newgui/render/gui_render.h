#pragma once
// GuiRender: the new GUI's one renderer. Every batch (GuiQuads) owns a permanent range of one of two
// chains of device vertex/index buffer pairs (GuiBuffers): one of static buffers and one of dynamic
// buffers. Ranges are found best-fit and split, merged again when freed; a chain grows by a node when
// nothing fits. Before a frame the changed batches are copied into their ranges (UploadAll); then
// each batch is one draw call.
#include <cstdint>

#include "basic/device/ds_resource.h"
#include "newgui/anim/gui_geometry.h"

class DTexture;
class GuiQuads;
class GuiBuffers;

struct GuiBufferRange {
    int FirstVertex = 0, VertexCount = 0, FirstIndex = 0, IndexCount = 0;
    GuiQuads* Owner = nullptr;  // none: free
    GuiBuffers* Node = nullptr;
    GuiBufferRange* Next = nullptr;
};

// One node of a chain: a device resource holding a vertex buffer of 28-byte screen vertices and an
// index buffer of 16-bit indices, tiled by its ranges in order.
class GuiBuffers : public DSResource {
public:
    static constexpr int BaseVertices = 4096;
    static constexpr int BaseIndices = 6144;

    // Capacities: the base sizes doubled as often as needed to hold the request.
    GuiBuffers(bool dynamic, int vertices, int indices);
    ~GuiBuffers() override;

    // Best fit over the chain from this node on; a new node is linked after this one when nothing
    // fits. The range is handed out free (the caller sets its owner).
    GuiBufferRange* Alloc(int vertices, int indices);
    static void Free(GuiBufferRange* range);
    // Writes the changed (or, after a reset or when dynamic, every) visible batch into the buffers.
    void Upload();
    // After a device reset every visible batch is written again.
    void RestoreResource() override;

    DSVertexBuffer* VtxBuff = nullptr;
    DSIndexBuffer* IdxBuff = nullptr;
    GuiBufferRange* mRanges = nullptr;
    GuiBuffers* mNextNode = nullptr;
    uint8_t mDynamic = 0;
    uint8_t mFullRefresh = 0;
    uint8_t mNeedsUpload = 0;
    int mFreeVertices = 0, mFreeIndices = 0, mVertexCapacity = 0, mIndexCapacity = 0;
};

class GuiRender {
public:
    // Makes both chains (one node of 4096 vertices and 6144 indices each); the device buffers are
    // made on DS when it exists.
    static void Create();
    // Releases both chains. Batches still registered keep no range afterwards.
    static void Destroy();
    static bool Exists() { return StaticChain != nullptr; }

    static GuiBufferRange* Register(GuiQuads* batch);
    static void Unregister(GuiBufferRange* range);
    static void MarkDirty(GuiBufferRange* range);
    static void UploadAll();
    static void BeginRender();
    static void EndRender();
    // Draws a batch's range. Consecutive batches of one node with the same state whose ranges follow
    // each other (and are filled to their ends) are drawn with one call: the call is issued when a batch
    // that does not join comes, or at Flush, SetViewport and EndRender.
    static void DrawBatch(GuiBufferRange* range, uint32_t colour, int mode, DTexture* texture, int primKind,
                          int filter);
    // Issues the draws still waiting. Code that draws on the device itself between BeginRender and
    // EndRender calls it first, so that what the GUI drew before lies below.
    static void Flush();
    // Forgets the draws still waiting (their buffers go away).
    static void DropPending();
    // The texture-stage set-up and blending of a render mode.
    static void SetCombineMode(int mode);
    static void SetViewport(const GuiRect& r);
    static GuiRect GetViewport();
    // The texture's image size (not its padded size); (0, 0) for none.
    static GuiPoint TextureSize(const DTexture* texture);
    static GuiPoint GetScreenSize();
    static int BufferBytes();

    static GuiBuffers* StaticChain;
    static GuiBuffers* DynamicChain;
    static int VerticesInUse;
    static int IndicesInUse;
    // Statistics: batches written by the last UploadAll, draw calls since BeginRender.
    static int BatchesWritten;
    static int DrawCalls;
};
