#pragma once
// The car kit as the game reaches it: the vehicle controller, its pedals, its following camera
// and its AI driver.

#include "platform/vehicles/car_ai_driver.h"
#include "platform/vehicles/car_camera.h"
#include "platform/vehicles/car_controller.h"
#include "platform/vehicles/car_pedal.h"
