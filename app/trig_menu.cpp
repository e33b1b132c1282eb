#include "app/menus.h"

void TrigMenu() {}
