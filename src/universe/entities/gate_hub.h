#pragma once
// UUlvax: a gate-network hub, read from its own ".ulvax" file. It hangs directly under the universe,
// describes the space of the hub itself (colour, background, stars, gravity and damage) and owns the
// list of its gates, each of which stands in the tree under the place of a star system where it is.
#include <vector>

#include "universe/entities/entity.h"

class UGate;

class UUlvax : public UEntity {
public:
    // Deletes every gate of its list.
    ~UUlvax() override;

    bool IsKind(int32_t kind) const override { return kind == KindUlvax || UEntity::IsKind(kind); }
    // Attaches the hub to the universe root; kind 106, white, gravity 1.
    bool InitKind() override;
    const char* TypeName() const override { return "ulvax"; }
    using UEntity::Read;
    // The hub keywords, and "GATE" sections: a gate read here joins the hub's list and stands in the
    // tree where its own "Parent" line puts it.
    bool Read(InFile& file, const char* keyword) override;
    using UEntity::Write;
    // The hub block, then every gate of the list with its "Parent" line and its children.
    bool Write(OutFile& out, int32_t indent) override;

    float Color[4] = {1, 1, 1, 1};
    float GUIColor[4] = {};
    float Background[8] = {};
    std::vector<UGate*> Gates;  // owned
    uint32_t NumStars = 0;
    float Gravity = 1.0f;  // fraction
    float Damaging = 0.0f;  // fraction
    float Time = 0.0f;
};
