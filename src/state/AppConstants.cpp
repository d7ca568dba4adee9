#include "state/AppConstants.h"
