// Small map routes written by the map reader's tests into a fresh folder: a main map, a
// station list and any other file, each as its text (or bytes).
#pragma once

#include <string>

#include "route_fixture.h"

namespace tovrin::route {

class MapFolder : public RouteFolder {
  public:
    MapFolder() : RouteFolder("map") {}

    // A main map "main.txt" with the header, a station list of two stations ("a" stopping,
    // "b" the terminal), station a put at 0, and the body; returns its path.
    std::string map(const std::string& body) const {
        write("stations.csv",
              "BveTs Station List 2.00\n"
              "a, A, 10:00:00, 10:00:30, 20, , 0\n"
              "b, B, 10:05:00, t, 20, , 0\n");
        return write(
            "main.txt",
            "BveTs Map 2.02\nStation.Load('stations.csv');\n0; Station['a'].Put(1, -5, 5);\n" +
                body);
    }

    // A main map "main.txt" that loads the station list "s.csv", made of the header and these
    // rows, on its second line, then the body from its third; returns its path.
    std::string mapWithList(const std::string& rows, const std::string& body) const {
        write("s.csv", "BveTs Station List 2.00\n" + rows);
        return write("main.txt", "BveTs Map 2.02\nStation.Load('s.csv');\n" + body);
    }
};

}  // namespace tovrin::route
