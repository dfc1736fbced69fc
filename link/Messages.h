#pragma once

#include <cstddef>
#include <string>

// Messages from the library to one terminal, found by its address and port.
namespace zuvlink {

// The 19 values of a configuration push, by argument number 3 to 21.
struct ConfigurationValues
{
    const char* terminalIp;  // 3
    const char* serverIp;    // 4
    const char* netmask;     // 5
    const char* lines[8];    // 6 to 9, then 12 to 15
    const char* displayTime; // 10
    const char* gateway;     // 11
    const char* contrast;    // 16
    bool quiet;              // 17
    bool wifi;               // 18
    const char* ssid;        // 19
    const char* security;    // 20
    const char* password;    // 21
};

enum class ConfigQuery {
    ByVersion, // GetConfiguration: "#config" for a "4700" terminal, else "#config2"
    Newer,     // TestZuv4700NewVersion: always "#config2"
    Older      // GetConfigurationNew: always "#config"
};

// A line longer than 40 characters is cut, in place, to its first 20.
void applyLineRule(char* line);
// One length character ('0' + size), then the text.
std::string encodeField(const std::string& text);

bool sendTwoLinePrice(const char* ip, int port, char* line1, char* line2);
bool sendFourLinePrice(const char* ip, int port, char* line1, char* line2, char* line3,
                       char* line4);
bool sendNotFound(const char* ip, int port);

// The push message for a slot's generation, or empty when a required value is missing.
std::string configurationMessage(const ConfigurationValues& values, bool olderGeneration);
bool sendConfigurationMessage(const char* ip, int port, const ConfigurationValues& values);

// Sends the query and waits up to 10 checks, 1 s apart, for the slot's answer, which is
// copied (at most 511 bytes and the NUL) into answer.
bool queryConfiguration(ConfigQuery kind, const char* ip, int port, char* answer);
// The older query, parsed into 13 buffers (arguments 3 to 15; 11 to 15 may be null).
bool queryConfigurationParsed(const char* ip, int port, char* const outputs[13]);
bool parseOlderConfiguration(const char* answer, char* const outputs[13]);

// The text with the characters of its password value (a "#config2"/"#rconfig2" body's
// 19th field) masked, for the standard-output echoes.
std::string maskPassword(const std::string& text);

} // namespace zuvlink
