// Auto layout's thread. Loaded in a worker, ELK's own code takes the worker's messages and answers
// them: "register" names the algorithms it may use, "layout" lays out the graph it is sent.
import "elkjs/lib/elk-worker.min.js";
