// Makes the item controls known to the form files.
#pragma once

void RegisterItemControlClasses();
