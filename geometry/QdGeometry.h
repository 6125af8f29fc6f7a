// All exported geometry value classes of qd in one include, for modules that use
// several of them.
#pragma once

#include "CRArc.h"
#include "CRCircle.h"
#include "CRFrame.h"
#include "CRLine.h"
#include "CRMeasures.h"
#include "CRPolyVector.h"
#include "CRPolygon.h"
#include "CRPolyline.h"
#include "CRText.h"
#include "CRVPoint.h"
#include "CRVector.h"
