#pragma once
// The script functions of in-engine movies: the movie as a whole ("bbPlay", "bbFinish", the views,
// the subtitle texts), the layers (camera, lights, cover, tint, effects) and the actors. Functions
// that act on a view, a layer or an actor act on the context object of the call (the ":" operator);
// the others act on the movie that plays now. Without a movie, or on a context object of the wrong
// kind, a function changes nothing and yields 0.
class cScriptObject;

// How the game starts a movie for "bbPlay": the movie's name, the script object whose script hears
// the end event, and that event's name (empty for none). True when the movie was started.
using MoviePlayFunction = bool (*)(const char* name, cScriptObject* caller, const char* endEvent);
// Set by the game; without it "bbPlay" starts nothing.
extern MoviePlayFunction MoviePlayHook;

// Registers the movie functions once (after the script language's own families).
void RegisterMovieFunctions();
