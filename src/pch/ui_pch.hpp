// Precompiled for every file of quendry-ui: the core set and the toolkit.
#pragma once

#include "core_pch.hpp"

#include <adwaita.h>
#include <gtk/gtk.h>
