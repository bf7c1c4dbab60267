// Makes the published controls of this folder known to form files.
#pragma once

void RegisterControlClasses();
