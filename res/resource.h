/*
 * Numeric identifiers for two icons and a bitmap resource.
 */
#pragma once

#define IDI_ROCKET 1
#define IDB_CLOSE 2
#define IDI_BOOSTER 3
