#pragma once
// TScene: the tactical scene of one battle: the 3-D scene graph in which the ships, gates, shots,
// effects and auxiliary objects of a mission live, plus the battle-wide state that no single object
// owns: the active and parked ship lists, the per-race tables (ship counts, indices, letters, repair
// factors, groups, race AIs), the camera and its view modes, the 20 script areas, the periodic timers
// of the simulation and the fade, pause and speed controls.
//
// The game state owns one scene per battle: it constructs it (every list and pointer empty; the scene
// is unusable until Build), builds it from the universe, updates and renders it once per frame, saves
// and restores it and deletes it when the battle ends. The building, frame update, render, picking and
// camera requests live in their own files of this folder; this file declares the whole object.
//
// As a device resource the scene only answers the after-reset notification: the environment map is
// drawn again.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/core/ptr_list.h"
#include "basic/device/ds_resource.h"
#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/smooth_mover.h"
#include "tactical/scene/tarea.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/race.h"

class TDevice;
class TWeapon;
class TShot;
class TGroup;
class TGate;
class TFormation;
struct TransitOrder;
class TAIRace;
class TLRFleet;
class TTraffic;
class WarningQueue;
class WarningVoice;
class ObjectPool;
struct TShotPool;
class ASystemScene;
class AMist;
class AMistCloud;
struct FleetEntry;
class UBgImage;
class UCelestial;
class UEntity;
class ULocation;
class UShip;
class UUlvax;
class UShipClass;
struct UShipType;
class UBattleLink;
class URace;
class DFlareSet;
class DShape;
class DLight;
class DTexture;
class Sprite;
class TextPrinter;
class RenderTarget;
class EnvMapTarget;
class SShadowMap;
class InFile;
class OutFile;

// Moves an effect area (a UEffect) to a new centre.
void MoveEffectArea(UEntity* area, const Vec3& centre);

inline constexpr int SceneAreaCount = 20;
inline constexpr int RaceGroupCount = 4;
inline constexpr int FormationColourCount = 4;
inline constexpr int SceneStateBytes = 4;
inline constexpr int GuiEnableCount = 9;

// Script slots of SpawnShip: a negative slot makes the ship known to every race; 0..64 to one race.
inline constexpr int32_t SpawnSlotAllRaces = -1;

// A point of the relative camera: an object reference, a mode and a vector. With no object it is the
// vector itself; for an object without a 3-D part the object's position plus the vector; mode 2
// transforms the vector by the object's own matrix, mode 3 by its world matrix, any other mode adds it
// to the object's position.
struct CamRelPoint {
    cScriptObject* Object = nullptr;
    int32_t Mode = 0;
    Vec3 Vector{};

    Vec3 Resolve() const;
    // The same when the resolved positions differ by less than 0.0001 on every axis.
    bool SameAs(const CamRelPoint& other) const;
    // An object ID (0 for none), the mode and the vector.
    void Read(InFile& in);
    // A mode of 0 or more is stored as given; a negative mode makes the point relative to the object's
    // present place, so that it resolves where it does now (plus the vector).
    void Set(cScriptObject* object, int32_t mode, const Vec3& vector);
};

class TScene : public SScene, public DSResource {
public:
    // Every list and pointer empty.
    TScene();
    // See the destructor's order in tscene.cpp.
    ~TScene() override;

    // ---- device-resource part -------------------------------------------------------------------------
    void RestoreResource() override { EnvMapRendered = 0; }

    // ---- ships -------------------------------------------------------------------------------------------
    // All return the tactical ship or none.
    TShip* NewShip(UShip* ship);
    TShip* CreateShip(UShip* ship, bool notify);
    TShip* CreateUShip(int32_t classId, int32_t typeId, int32_t race, const char* name, bool install);
    TShip* CreateUShipAt(int32_t classId, int32_t typeId, int32_t race, const char* name, int32_t behaviour,
                         bool install);
    TShip* CreateShipOfClass(int32_t classId, int32_t race, UEntity* parent, bool defaultDevices, int32_t behaviour);
    // A letter (index) another ship of the slot's race holds is not given again: the new ship takes a
    // free one, unless sharing is asked for (a ghost shows its ship's letter, and gives it back itself).
    TShip* SpawnShip(const char* name, const Vec3& position, const float colour[4], int32_t slot, int32_t index,
                     int32_t flagValue, bool request, bool shareLetter = false);
    // Takes a ship out of the battle into the parked list without deleting it.
    void DestroyShip(TShip* ship);
    // Replaces a ship by `count` ships of a class (appended to result, which is emptied first).
    void SplitShip(TShip* ship, int32_t count, int32_t classId, PtrList& result);
    // Replaces the listed ships by one ship of a class.
    TShip* UniteShips(PtrList& ships, int32_t classId);
    // Deletes a ship at once: it leaves whichever list holds it.
    void DeleteShip(TShip* ship);
    // The ship leaves every race AI (its unit, the decision makers' records of it) and gives its AI
    // index back. DeleteShip does this first; a ship freed any other way does it as it goes.
    void LeaveRaceAI(TShip* ship);

    // ---- groups and formations (fleet/) -------------------------------------------------------------------
    // Group `index` 0..3 of a race, made anew (an existing one is deleted first); none, logged, outside
    // the table.
    TGroup* CreateGroup(int32_t race, int32_t index);
    // A formation leaving through a gate (a temporary one when none is given) for a non-empty list of
    // ships; none for an empty list.
    TFormation* MakeFormation(const PtrList& ships, TShip* leader, TGate* gate, bool expressJump);
    // Ships coming into the battle through a gate as one formation; false (nothing made) for an empty
    // list, a gate named by the transit order that the scene does not have, or a gate or formation
    // that cannot be made.
    bool CreateFormation(const PtrList& ships, const TransitOrder* order, float outDelay, bool express);
    // Places ships once as a formation of the maneuver would place them, arranged by the transit order.
    bool ArrangeShips(const PtrList& ships, int32_t maneuver, const TransitOrder* order);
    // A lasting formation of the ships under a leader with the universe's second maneuver and the
    // express-jump value, formed; none for an empty list.
    TFormation* CreateFormationFor(const PtrList& ships, TShip* leader, bool expressJump);

    // ---- lookups and per-race tables -------------------------------------------------------------------
    TShip* FindShipByUShip(const UShip* ship, bool alsoParked) const;
    TGate* FindGateByName(const char* name) const;
    TGate* FindGateByUObject(const UEntity* object) const;
    // The gates of the universe gates where the battle is (one per gate of the hub at the hub, else
    // the first gate location), and the gates of the places' pipes (tactical/fleet/gate_scene.cpp).
    void BuildGates();
    void BuildPipeGates();
    // Deletes every gate of the scene, the temporary ones too (before the lists they leave go).
    void DeleteGates();
    // Message 1054 for every gate that was made for a pipe.
    void SendGatesToClient(uint32_t client);
    bool SetPlayerRace(int32_t race);
    void ClearRaceState(int32_t race);
    void CountShipsPerRace();
    int32_t CountDetectedShips(int32_t race) const;
    bool AreEnemies(int32_t a, int32_t b) const;
    bool AreFriends(int32_t a, int32_t b) const;
    bool CreateRaceAI(int32_t race);
    void DeselectAll();
    // The first free AI unit index 1..29 (marked used), 0 when all are used; and giving one back.
    int32_t TakeAIUnitIndex();
    void FreeAIUnitIndex(int32_t index);
    // Gives the ship the AI unit index 1..29 it had in a saved battle: the ship that holds it takes
    // the ship's present index (a free one when the ship has none yet), and the units of every race
    // AI move with their ships. False when the index is out of range or no index is free for the holder.
    bool MoveAIUnitIndex(TShip* ship, int32_t index);
    // The first free letter slot 1..52 of a race (marked used), 0 when all are used or the race is out
    // of range; and giving one back (values outside 1..52 are ignored).
    int32_t TakeLetter(int32_t race);
    void FreeLetter(int32_t race, int32_t letter);
    // The repair factor of a race (1.0 outside 0..64).
    float RepairFactorOf(int32_t race) const;

    // The strength of an effect category at a point: the base strength for category 1 plus what the
    // effect areas give there.
    float EffectStrengthAt(const Vec3& point, int32_t category) const;

    // ---- building, frame update and drawing (scene_build.cpp, scene_update.cpp, scene_render.cpp) --------
    // Builds the battle from the places where it is (the first is the main one). Always true.
    bool Build(ASystemScene* systemView, int32_t battleType, const PtrList& locations);
    // Keeps the meshes that ships of a type (or a class) need, so that they load without a pause.
    bool PreloadMeshes(const UShipType* type);
    void PreloadShipClassMeshes(const UShipClass* cls);
    // The asteroid field's mist from its background name: two clouds of each of the textures named
    // background + "_3", "_2", "_1", lit by the system's star and companion (scene_mist.cpp); the
    // battle area shrinks to 30,000. False, with no mist, when no cloud can be made.
    bool CreateMist(const char* background);
    // A background image becomes a cloud in the star-system view's sky; removing frees the cloud at
    // the same place of the parallel list. An image whose cloud cannot be made keeps an empty place.
    void AddBgImage(UBgImage* image);
    void RemoveBgImage(UBgImage* image);
    // The small celestial body of the battle's first place (nearby_body.cpp): with the system view's
    // main star and no mist, the first body of the place of radius 100 km or less stands in the battle
    // as a ship of class 100 carrying the body's mesh at its size, beyond the battle on the far side
    // from the star. PlaceNearbyBody does the placing for a body, a direction and angles; a ship of
    // class 100 of the body's name is reused. None when nothing stands.
    TShip* BuildNearbyBody();
    TShip* PlaceNearbyBody(UCelestial* body, const Vec3& direction, const Vec3& angles);
    // Draws the asteroid field's mist around the battle (the render pass's fog-or-mist step).
    void RenderMist();
    // The nebula fog the star-system view is in this frame (scene_fog.cpp): its density (0 without a
    // view or a fog) and its colour, the one the view covers its sky with.
    float NebulaFogDensity() const;
    ColorF NebulaFogColour() const;
    // Keeps the fog object (the dust drifting round the eye) while the view has a nebula fog and
    // deletes it without one. False when a new one cannot be initialised: the frame's update ends.
    bool UpdateFogObject();
    // The stars' lights aimed from the view's main star (from `fallback` without one) and the light's
    // strength taken as the base strength of effect category 1.
    void TakeStarStrength(const Vec3& fallback);
    // Around the scene graph's drawing in a nebula: the device's exponential fog and ambient light in
    // the fog's colour, and the fog object's colour; EndSceneFog switches fog and ambient off again and
    // gives the scene's flare set its fog factor (0 without a nebula).
    void BeginSceneFog();
    void EndSceneFog();
    // The frame update: the time that passes is cut into steps of at most one energy period (at the
    // normal game speed), each running the scene graph, the periodic work and the camera.
    void Update(float dt) override;
    void Render() override;
    void RenderOverlay();
    void RenderSecondView();
    // The ring marker over a world point (tactical/display/scene_markers.cpp), sized 300,000 / its
    // distance: nothing off screen or at a size of 400 or more; with the placement check, colour 2
    // blinks while the point is about as far from the eye as the placement point.
    void DrawMarker(const Vec3& point, cScriptObject* object, const float colour[4], TShip* ship,
                    const float colour2[4], bool placementCheck);
    // The time scale of this frame (pause, freeze, placement, fast forward, game speed); a freeze makes
    // dt 0. A client and the server of a multiplayer game always run at 1.
    float TimeScaleFor(float& dt) const;
    // Cuts the scaled time into steps: at game speed 1 steps of at most the period, else one step.
    // Returns the count (at most capacity).
    static int32_t SplitSteps(float scaled, float period, float gameSpeed, float* steps, int32_t capacity);
    // One simulation step of `step` seconds of battle time (`unscaled` for the scene graph).
    void Step(float step, float unscaled);
    void UpdateAITimers(float step);
    void UpdateDistances();
    void AdvanceShipCursor();
    // The detection pass of a scanning period: the sensor factors, the sensors' tries strongest first,
    // close spotting by crafts and every ship's per-race state update.
    void UpdateDetection();
    void UpdateCamera(float unscaled);
    void UpdateCameraFlight();
    // The camera that directs itself: short orbits around a ship of the player's race, and shots of it
    // turned toward an enemy it may attack.
    void UpdateAutoCamera(float step);
    void KeepCameraClear(Vec3& eye, Matrix& view);
    // The followed weapon's part of the camera (camera_views.cpp): a launcher's first craft in flight
    // becomes the chase camera's followed ship (its target the focused one), a weapon's live shot
    // nearest to its target the followed shot; a launcher without a craft in flight is dropped.
    void UpdateFollowedWeapon();
    // The view from just behind a shot, looking where it flies; false when the shot has no direction.
    bool ShotView(TShot& shot, Vec3& eye, Matrix& view) const;
    // Slot 0 of a single screen, or the left, centre and right slots of the three-screen mode by
    // TripleMode; special: slot 3 holds a chase or shot view.
    void ArrangeScreens(bool special, bool threeScreens);
    // The view of the same rotation moved back until every ship of the player's race's sight
    // (behaviour 0) fits into the field of view: their mean in view space and the largest reach d give
    // the new eye, d back from the mean along the view's axis.
    void FrameDetectedShips(Vec3& eye, Matrix& view, float fov) const;
    // The pull of the gate-network hub at a point (its strength; the pull vector when asked).
    float HubPull(const Vec3& point, Vec3* pull) const;
    void SetFieldOfView(float angle);
    // Draws the star-system view round the eye into the environment map the ships reflect.
    void RenderEnvironmentMap();
    static Matrix FieldOfViewProjection(float angle, float aspect, float environmentDistance);

    // ---- picking, selection, placement (scene_picking.cpp) -----------------------------------------------
    bool PickShipAt(float x, float y);
    // The gate whose screen rectangle of the view under the point holds it, the smallest of several;
    // none for a negative x. The result is the picked gate.
    bool PickGateAt(float x, float y);
    void SelectShipsInRect(PtrList& ships, float x1, float y1, float x2, float y2);
    void SelectShip(TShip* ship);
    int32_t BeginPlacement(int32_t mode);
    int32_t EndPlacement(bool commit);

    // ---- camera requests (camera_requests.cpp) ------------------------------------------------------------
    void StopCamera(bool linear);
    void CameraOrbit(const Vec3& point, float time);
    void CameraPick(const Vec3& point, float time);
    void CameraMoveTo(const Vec3& eye, const Vec3& target, float time, bool linear);
    // The requests on a ship refuse (false, logged) a ship that is not in the battle.
    bool CameraMoveToShip(const Vec3& eye, TShip* ship, float time, bool linear);
    bool CameraMoveAndTurn(TShip* ship, float distance, const Vec3& point, float angle, float time);
    bool CameraOrient(TShip* ship, float a1, float a2, float distance, float time, bool linear, bool absolute);
    void SetLookedShip(TShip* ship, bool close, float time);
    void FlyToViewPoints(const Vec3& point, const Vec3& direction, Vec3& eye, Vec3& target) const;
    void CameraFlyTo(const Vec3& point, const Vec3& direction, float time, bool linear);
    // The camera flies into the camera gate (flight mode 1); nothing without one (tactical/fleet).
    void CameraIntoGate();
    // The camera flight's step of mode 1: toward the camera gate until the eye is within 50 of it.
    void UpdateGateFlight();
    void CameraLocate(cScriptObject* eyeObject, int32_t eyeMode, const Vec3& eyeVector, cScriptObject* targetObject,
                      int32_t targetMode, const Vec3& targetVector, float time, bool linear);
    void ResetView();
    void InitCamera();
    void SyncCameraView();
    void SetLongRangeDir(int32_t race, const Vec3* direction);
    Vec3 RandomDirectionAround(const Vec3& base) const;

    // ---- saved games (save/scene_save.cpp) ------------------------------------------------------------------
    // The TSCENE section: the scene, its ships, gates, areas, race AIs, shots, camera and the blocks
    // registered by the other battle classes (save/scene_save.h). The reader runs on a scene just built
    // for the same places, after the keyword; bad input is an input error of the file.
    void Write(OutFile& out, const char* indent);
    void Read(InFile& in);

    // Clears every pointer to the object that the scene keeps or can reach, after announcing that it
    // leaves (leave_notice.h). Once the battle's end has cut every pointer between its objects
    // (CutReferencesForEnd), only the object's own entries go, without a walk over the battle.
    void ReleaseReferences(cScriptObject* object);
    // The battle's end: every ship, device and gate is about to go, so each holder inside the battle
    // (weapons, ships' orders, guides and docks, ghosts, the AI's territories, areas, cameras) lets go
    // of every object now, as it would have when each of them left; one walk instead of one per object.
    void CutReferencesForEnd();
    // A ship's own part of it: its closing rules, orders and guides.
    void ForgetInShip(TShip* ship, const cScriptObject* object);
    // The ships docked at the ship leave their docks.
    void LeaveDocksAt(const cScriptObject* ship);
    // The formations' and groups' part of it (fleet/).
    void ForgetInFormationsAndGroups(cScriptObject* object);
    void SendStateToClient(uint32_t client);

    // The area of that index, or none.
    TArea* Area(int32_t index) { return index >= 0 && index < SceneAreaCount ? Areas[index] : nullptr; }

    // ---- members ------------------------------------------------------------------------------------------
    TextPrinter* MessagePrinter = nullptr;
    uint8_t Dying = 0;
    uint8_t EndCut = 0;  // CutReferencesForEnd has run
    std::vector<TShip*> EndDocked;  // the ships with a dock when the battle's end began
    uint8_t BattleRunning = 0;
    PtrList ScriptObjects;
    DFlareSet* SceneFlares = nullptr;
    ASystemScene* SystemView = nullptr;
    PtrList Locations;  // ULocation
    UUlvax* Hub = nullptr;
    AMist* Mist = nullptr;
    int32_t BattleType = 0;
    uint8_t FastForward = 0;
    float SceneRadius = 70000.0f;
    float RepairFactor[RaceCount] = {};
    int32_t XPCategories[24] = {};
    void* CampaignStatistics = nullptr;
    float GameSpeed = 1.0f;
    float MotionFactor = 1.0f;  // the mission script's factor on the battle's time ("setMotionFactor")
    uint8_t ScriptEvents = 0;
    // The build has prepared the ships it made: a ship made later (an arrival, a script's ship, a
    // ship a loaded battle names) is prepared when it is made.
    uint8_t ShipsPrepared = 0;
    // Build made the scene a battle (a ship view never is one): a ship that enters it settles its
    // pending refit (UShip::SettleRefit).
    uint8_t IsBattle = 0;
    uint8_t CameraOverride = 0;
    Vec3 CameraOverrideOffset{};
    Vec3 CameraOverrideEye{};
    Matrix CameraOverrideView{};
    float CameraOverrideFov = 0.0f;  // the override's field of view; 0: the engine's
    uint8_t ViewportOverride = 0;
    int32_t ViewportX = 0, ViewportY = 0, ViewportWidth = 0, ViewportHeight = 0;
    float ViewportMinZ = 0.0f, ViewportMaxZ = 0.0f;
    uint8_t UseRenderTarget = 0;
    int32_t RenderTargetWidth = 0, RenderTargetHeight = 0;
    EnvMapTarget* OffscreenTarget = nullptr;
    uint32_t TripleMode = 0;
    uint32_t CamGoRound = 0;
    float CurrentFov = 0.0f;
    float ProjectionAspect = 0.0f;  // the device's aspect ratio the projection was built for
    uint8_t AutoCamera = 0;
    double Time = 0.0;
    uint8_t State[SceneStateBytes] = {};
    uint8_t GUIEnable[GuiEnableCount] = {};
    uint8_t ScanEnabled = 0;
    TGate* CameraGate = nullptr;
    int32_t CameraFlightMode = 0;
    float BlinkPhase = 1.0f;
    DShape* MarkerShape = nullptr;
    URace* PlayerRace = nullptr;
    int32_t PlayerRaceIndex = 0;
    RenderTarget* EnvTexture = nullptr;
    uint8_t EnvMapRendered = 0;
    // The two render resources the scene shares with its ships' and devices' models: the environment
    // map every model reflects, and the shadow map that the solid models of ships with a race take.
    EnvMapTarget* SharedEnvMap = nullptr;
    SShadowMap* SharedShadowMap = nullptr;
    RenderTarget* EnvCubeMap = nullptr;
    void* RenderMark = nullptr;
    SObject* FogObject = nullptr;
    ShipList ActiveShips;
    ShipList ParkedShips;
    // The active ships whose shield grid has a radius (those whose raised shield can enclose other
    // ships), in the list's order; made again when a ship comes or goes, a grid changes, or the time
    // moves on. A ship's own shield state is asked again on every use.
    const std::vector<TShip*>& ShieldBubbleShips();
    uint8_t AIUnitUsed[AIUnitCount] = {};
    int32_t ShipsPerRace[RaceCount] = {};
    int32_t ShipIndices[RaceCount] = {};
    uint8_t ShipLetters[RaceCount][ShipLetterCount] = {};
    TShip* LookedShip = nullptr;
    TShip* PrevLookedShip = nullptr;
    TShip* FollowedShip = nullptr;
    TShip* FocusedShip = nullptr;
    TShip* PickedShip = nullptr;
    SelectionList Selection;
    TShip* TargetShip = nullptr;
    PtrList MechaBombs;  // TShip
    PtrList EscapedShips;  // UShip
    float ShipSpeedFactor = 1.0f;
    // The current mission's fleet entry the player's fleet uses (set by scripts), or none.
    FleetEntry* PlayerFleetEntry = nullptr;
    TGroup* Groups[RaceCount][RaceGroupCount] = {};
    PtrList Gates;  // TGate
    TGate* PickedGate = nullptr;
    TGate* SelectedGate = nullptr;
    PtrList LRFleets;  // TLRFleet
    cScriptObject* TargetViewObj = nullptr;
    TWeapon* FollowedWeapon = nullptr;
    TShot* FollowedShot = nullptr;
    PtrList Formations;  // TFormation
    uint8_t FormationColourUsed[FormationColourCount] = {};
    PtrList Traffic;  // TTraffic
    ObjectPool* ShotPool = nullptr;
    TShotPool* Shots = nullptr;  // the battle's shots in flight and the free shot objects (owned)
    TAIRace* RaceAI[RaceCount] = {};
    float SPTimer = 0.0f, TPTimer = 0.0f, COTimer = 0.0f;
    uint8_t SPExpired = 0, TPExpired = 0, COExpired = 0;
    float Distance[AIUnitCount][AIUnitCount] = {};
    uint8_t DistanceCategory[AIUnitCount][AIUnitCount] = {};
    Vec3 LongRangeDir[RaceCount]{};
    Vec3 LongRangeDir1[RaceCount]{};
    PtrList BgImages;  // UBgImage
    PtrList MistClouds;  // AMistCloud, parallel to BgImages
    float EffectBaseStrength = 0.0f;
    PtrList EffectAreas;  // UEffect
    PtrList Obstacles;  // UObstacle
    TArea* Areas[SceneAreaCount] = {};
    DLight* Light = nullptr;
    Sprite* FlightOverlay = nullptr;
    Sprite* FadeOverlay = nullptr;
    std::string FadeEvent;
    uint8_t Freeze = 0;
    uint8_t Pause = 0;
    uint8_t MenuPause = 0;  // the in-game menu is open over the battle: it holds still like a pause
    int32_t PlacementMode = 0;
    Vec3 PlacementPoint{};
    uint32_t NavPointCounter = 0;
    uint8_t CursorTick = 0;
    TShip* ShipCursor = nullptr;
    uint8_t EnergyTick = 0;
    SCamera Camera;
    uint8_t CamNextLinear = 0;
    uint8_t CamRelMode = 0;
    CamRelPoint CamRelPos, CamRelAt, PrevCamRelPos, PrevCamRelAt;
    WarningVoice* WarningVoices = nullptr;  // the entries waiting for their voice (owned)
    float EnvironmentDistance = 100000.0f;
    PtrList KeptTextures;  // DTexture
    PtrList PreloadedMeshes;  // DMesh
    uint8_t CameraMoved = 0;
    Vec3 SystemOffset{};
    float CursorTimer = 0.0f;
    float EnergyTimer = 0.0f;
    float DetectionTimer = 0.0f;
    float EffectAreaTimer = 0.0f;
    float HubEffectTimer = 0.0f;
    SmoothMover MvFollCam, MvFollRot;

    // The four view slots: 0 a single screen, 1 to 3 the left, centre and right screens.
    Vec3 ViewEyes[4]{};
    Matrix ViewMatrices[4]{};
    uint8_t SoundsPaused = 0;
    uint8_t Skirmish = 0;  // a skirmish hosted by this server: pause and speed apply
    uint8_t HubReverted = 0;  // the hub's pull is switched off by the mission
    float EffectBaseStrength2 = 0.0f;
    UBattleLink* BattleLink = nullptr;  // the universe's view of this battle (owned)
    float AutoOrbitTimer = 0.0f, AutoShotTimer = 0.0f;  // the auto camera's two timers

private:
    // Every camera request starts from a known state: free mode, no relative camera, movers stopped.
    void PrepareCameraRequest(bool keepTargets);
    // The looked ship changes; the old one becomes the previous one unless the focus still moves.
    void ChangeLookedShip(TShip* ship);
    // Deletes the ship and its list membership without any of the parking rules.
    void UnlinkShip(TShip* ship);

    std::vector<TShip*> BubbleShips;
    // What BubbleShips was made for: the active list's changes, the grids' generation, the time.
    uint32_t BubbleShipsChanges = 0, BubbleShipsGeneration = 0;
    double BubbleShipsTime = -1.0;
    bool BubbleShipsMade = false;
};
