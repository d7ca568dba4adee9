#pragma once
// The vehicle kits as the game reaches them: the car kit (vehicle controller, pedals, following
// camera, AI driver, water planes for vessels), the motorbike controller and the driver of the
// vehicles steered by hold buttons.

#include "platform/vehicles/button_driver.h"
#include "platform/vehicles/car_ai_driver.h"
#include "platform/vehicles/car_camera.h"
#include "platform/vehicles/car_controller.h"
#include "platform/vehicles/car_pedal.h"
#include "platform/vehicles/motorbike_controller.h"
#include "platform/vehicles/navigation.h"
#include "platform/vehicles/spline_mover.h"
#include "platform/vehicles/water.h"
