#pragma once
// The registration of each family of built-in script functions, called in this order by
// RegisterScriptFunctions (the order decides which overload of a name is tried first).
void RegisterFlowFunctions();
void RegisterMathFunctions();
void RegisterStringFunctions();
void RegisterVectorFunctions();
void RegisterColorFunctions();
