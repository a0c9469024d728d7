# What scripts/module-graph.sh keeps of `cmake --graphviz`: the product's own libraries and
# programs and the links between them. Qt, QCoro and the system libraries are left out (nearly
# every module links Qt Core, and they would hide the graph), as are the targets Qt generates for
# a QML module.
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "plugin$" "plugin_init$" "_tooling$" "_qmlcache$" "_resources_[0-9]+$")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
