#include "app/menus.h"

void MiscMenu() {}
