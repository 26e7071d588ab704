#pragma once
// TTraffic: small transport craft flying between a set of ships of a battle, at most Density of them
// at once (script type "traffic", made by "startTraffic"). Every 3 to 6 seconds it tries to send one
// more craft from a ship of its list to another (or to the only one, from nowhere).
#include <cstdint>

#include "basic/core/ptr_list.h"
#include "engine/scene/scene_object.h"
#include "script/core/script_object.h"

class TScene;
class TShip;
class InFile;
class OutFile;

// The scene graph kind of the traffic objects.
inline constexpr int32_t TrafficKind = 106;
// The craft kind of transport craft.
inline constexpr int32_t TransportCraftKind = 6;

class TTraffic : public cScriptObject, public SObject {
public:
    TTraffic() = default;
    // Leaves the scene's traffic list.
    ~TTraffic() override;

    const char* TypeName() const override { return "traffic"; }
    bool GetVar(const char* name, float& value) override;
    void SetVar(const char* name, float value) override { cScriptObject::SetVar(name, value); }

    // Joins the scene and its traffic list. Always true.
    bool Attach(TScene* scene);
    void Update(float dt) override;
    // How many of this traffic's craft fly now (counting stops at Density).
    int32_t CraftInFlight() const;

    // The TTRAFFIC block (a ship reference that names nothing or no ship, or an unknown keyword, is an
    // input error).
    void WriteState(OutFile& out, const char* indent);
    void ReadState(InFile& in);

    // The transport launch: a craft of the class from one ship to another (from nowhere without a
    // source) of the race, with its lifetime in seconds; the craft's ship, or none. Tests replace it.
    static TShip* (*LaunchTransport)(TScene* scene, TShip* from, TShip* to, int32_t craftType, int32_t race,
                                     float lifetime);

    TScene* Owner = nullptr;
    PtrList Ships;  // TShip (as script objects)
    uint32_t Density = 0;
    float Time = 0.0f;
};
