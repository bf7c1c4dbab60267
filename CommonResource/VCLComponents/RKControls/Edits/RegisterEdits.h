// Makes the text controls known to the form files.
#pragma once

void RegisterEditClasses();
