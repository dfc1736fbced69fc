/*
 * Reordering shifts the numbers: "Nenhum" is 0, "WPA2" is 4.
 */
#include "SecurityProtocol.h"

const QStringList SecurityProtocol::names = {"Nenhum", "WEP64", "WEP128", "WPA", "WPA2"};
