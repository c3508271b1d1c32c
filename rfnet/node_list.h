#pragma once
// rfnet list: the nodes of a discovery as a table, as JSON, or as a Graphviz graph.

#include <string>
#include <vector>

#include "catalog/request.h"

/// A discovery's signal strength (-dBm in hex, "25") in dBm (-37); 0 when it is no number.
int rssi_dbm(const std::string& db);

/// A header line, then a row for each node: its 64-bit address, MY, NI and RSSI in dBm, in
/// columns. Nothing for no node.
std::string node_table(const std::vector<NdRecord>& nodes);
/// [{"address":"0013A20040B00001","my":"1","ni":"NODE1","rssi_dbm":-37},...] and a line end.
std::string nodes_json(const std::vector<NdRecord>& nodes);
/// The network as an undirected Graphviz graph: the local module (`local_address`, its NI) in
/// the middle, an edge to each node labelled with its RSSI.
std::string network_dot(const std::string& local_address, const std::string& local_ni,
                        const std::vector<NdRecord>& nodes);
