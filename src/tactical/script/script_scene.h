#pragma once
// The tactical scene that the script functions act on: the scene of the running battle, set while a
// built scene exists (none outside a battle, when every function that needs it changes nothing).
class TScene;

TScene* ScriptScene();
void SetScriptScene(TScene* scene);
