// A menu script that reaches into the level flow's files: the layering check must refuse it.
#include "menus/Crossing.h"

#include "flow/GameController.h"
#include "platform/world.h"
#include "state/GameManager.h"
