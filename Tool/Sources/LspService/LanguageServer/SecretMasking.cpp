/*
 * The one text that masked() and render() substitute for credentials.
 */
#include "SecretMasking.h"

const char *const SecretMasking::mask = "******";
