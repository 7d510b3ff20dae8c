// Module U_IFO: DVD-Video information files, their tables and the VIDEO_TS scanner.
#pragma once

#include "engine/dvd/U_IFO_Attributes.h"
#include "engine/dvd/U_IFO_File.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "engine/dvd/U_IFO_PGC.h"
#include "engine/dvd/U_IFO_Part.h"
#include "engine/dvd/U_IFO_Scanner.h"
#include "engine/dvd/U_IFO_Tables.h"
#include "engine/dvd/U_IFO_Time.h"
