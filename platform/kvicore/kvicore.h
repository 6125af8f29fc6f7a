// Everything the kvicore platform library offers, in one include.
// Component model, variants, parameter trees, profile, standard folders, journals, the application object.
#pragma once

#include "CXString.h"
#include "IAppInterior.h"
#include "IApp.h"
#include "IHeap.h"
#include "IKVUnknown.h"
#include "IParam.h"
#include "IPropReactor.h"
#include "IProfile.h"
#include "IRegisterIface.h"
#include "IStdDirs.h"
#include "IVeskJournal.h"
#include "KVSupport.h"
#include "KVVariant.h"
#include "VeskDocManager.h"
